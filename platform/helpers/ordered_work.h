// Work on a sequence whose results must be used in order (pages into a
// file): a few items are prepared at once on threads of their own, and the
// calling thread consumes each in order as soon as it is ready. No item is
// prepared more than `atOnce` places ahead of the one being consumed, so
// what is held at once does not grow with the sequence.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace orvo::threads {

// prepare(i) runs on the workers (several at once: it must be safe so);
// consume(i) runs on the calling thread for i = 0 .. count-1 in order,
// after prepare(i) has finished. With atOnce <= 1 both run on the calling
// thread, one item after the other. What either throws reaches the caller
// once the workers have stopped; no item is consumed after a failed one.
void PrepareAheadInOrder(int count, int atOnce, const std::function<void(int)>& prepare,
                         const std::function<void(int)>& consume);

// The same where prepare(i) makes a result for use(i, result): results wait
// in as many places as items are prepared at once, and each is destroyed as
// soon as its use returns, so results never pile up behind the consumer.
template <class Result>
void PrepareAheadInOrder(int count, int atOnce, const std::function<Result(int)>& prepare,
                         const std::function<void(int, Result&)>& use) {
    // Item i is prepared only once item i - atOnce is consumed: its place is free.
    const size_t places = static_cast<size_t>(std::max(1, std::min(atOnce, count)));
    std::vector<std::optional<Result>> held(places);
    PrepareAheadInOrder(
        count, atOnce, [&](int i) { held[static_cast<size_t>(i) % places].emplace(prepare(i)); },
        [&](int i) {
            std::optional<Result>& place = held[static_cast<size_t>(i) % places];
            use(i, *place);
            place.reset();
        });
}

}  // namespace orvo::threads
