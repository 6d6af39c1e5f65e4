// Work on a sequence whose results must be used in order (pages into a
// file): a few items are prepared at once on threads of their own, and the
// calling thread consumes each in order as soon as it is ready. No item is
// prepared more than `atOnce` places ahead of the one being consumed, so
// what is held at once does not grow with the sequence.
#pragma once

#include <functional>

namespace orvo::threads {

// prepare(i) runs on the workers (several at once: it must be safe so);
// consume(i) runs on the calling thread for i = 0 .. count-1 in order,
// after prepare(i) has finished. With atOnce <= 1 both run on the calling
// thread, one item after the other. What either throws reaches the caller
// once the workers have stopped; no item is consumed after a failed one.
void PrepareAheadInOrder(int count, int atOnce, const std::function<void(int)>& prepare,
                         const std::function<void(int)>& consume);

}  // namespace orvo::threads
