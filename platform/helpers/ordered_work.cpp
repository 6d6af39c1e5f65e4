/*
 * Runs the preparations on up to atOnce worker threads and the consumption on the calling thread,
 * sharing one mutex and condition variable. Workers take indices from a shared counter and mark
 * each one ready. The caller waits for each index in turn, consumes it and raises the consumed
 * count, which lets workers take more. Stopping sets the counter to count and joins every worker.
 */
#include "platform/helpers/ordered_work.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvo::threads {

void PrepareAheadInOrder(int count, int atOnce, const std::function<void(int)>& prepare,
                         const std::function<void(int)>& consume) {
    // Capping at count keeps a short sequence from starting idle workers; a count of 0 or 1 runs
    // inline.
    atOnce = std::min(atOnce, count);
    if (atOnce <= 1) {
        for (int i = 0; i < count; ++i) {
            prepare(i);
            consume(i);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> ready(static_cast<size_t>(count), 0);
    int next = 0;      // the next item a worker takes
    int consumed = 0;  // items the calling thread is done with
    std::exception_ptr failure;  // the first preparation that threw
    std::vector<std::thread> workers;
    for (int w = 0; w < atOnce; ++w) {
        workers.emplace_back([&] {
            for (;;) {
                int index;
                {
                    std::unique_lock lock(mutex);
                    // An item may be taken only while it is less than atOnce places ahead of the
                    // consumer: with atOnce 3 and consumed 2, items up to 4 may be taken, and item
                    // 5 waits until item 2 is consumed.
                    changed.wait(lock, [&] { return next >= count || next < consumed + atOnce; });
                    if (next >= count) return;
                    index = next++;
                }
                std::exception_ptr thrown;
                try {
                    prepare(index);
                } catch (...) {
                    thrown = std::current_exception();
                }
                {
                    std::lock_guard lock(mutex);
                    ready[static_cast<size_t>(index)] = 1;
                    // Only the first exception is kept, and a failed item is still marked ready,
                    // so the notify below wakes the caller either way.
                    if (thrown && !failure) failure = thrown;
                }
                changed.notify_all();
            }
        });
    }
    // A failure (a preparation's, rethrown here, or the consumer's) stops
    // the workers taking items and waits for them before it goes on up.
    auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            next = count;
        }
        changed.notify_all();
        for (std::thread& worker : workers) worker.join();
    };
    try {
        for (int i = 0; i < count; ++i) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return ready[static_cast<size_t>(i)] != 0 || failure; });
                if (failure) std::rethrow_exception(failure);
            }
            consume(i);
            {
                std::lock_guard lock(mutex);
                consumed = i + 1;
            }
            changed.notify_all();
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
}

}  // namespace orvo::threads
