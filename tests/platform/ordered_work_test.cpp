/*
 * Exercises PrepareAheadInOrder, which runs a preparation step per item index concurrently while a
 * consumer takes items strictly in index order, with a bounded number prepared ahead. The tests
 * check the order and the look-ahead bound. They check that each result is destroyed right after
 * its consumer call. They check that an exception from either step reaches the caller and stops
 * consumption at the item that threw.
 */
#include "platform/helpers/ordered_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Sequences empty, of one, run one at a time, longer than the items at once,
// and shorter than them.
struct Sizes {
    int count;
    int atOnce;
};
// Zero items, one item, one at a time, more items than slots, and fewer items than slots.
constexpr Sizes kSizes[] = {{0, 3}, {1, 3}, {10, 1}, {40, 3}, {5, 8}};

std::string Named(const Sizes& c) {
    return std::to_string(c.count) + " items, " + std::to_string(c.atOnce) + " at once";
}

TEST(OrderedWork, ItemsAreConsumedInOrderAndPreparedNoFurtherAheadThanAllowed) {
    for (const Sizes& c : kSizes) {
        SCOPED_TRACE(Named(c));
        std::mutex mutex;
        std::vector<int> prepared(static_cast<size_t>(c.count), 0);
        std::vector<int> consumed;
        std::atomic<int> consumedCount{0};
        std::atomic<int> furthest{0};  // how far ahead of consumption a preparation started
        orvo::threads::PrepareAheadInOrder(
            c.count, c.atOnce,
            [&](int i) {
                // How far past the last consumed item this preparation starts; consumedCount
                // advances only after a consumer call returns.
                const int ahead = i - consumedCount.load();
                // Raises furthest to ahead. On failure compare_exchange_weak reloads seen, and the
                // loop stops once the exchange succeeds or another thread has stored a value at
                // least as large.
                for (int seen = furthest.load(); ahead > seen && !furthest.compare_exchange_weak(seen, ahead);) {
                }
                std::lock_guard lock(mutex);
                ++prepared[static_cast<size_t>(i)];
            },
            [&](int i) {
                {
                    std::lock_guard lock(mutex);
                    // Exactly 1 shows the item was prepared once and that its preparation finished
                    // before its consumer ran.
                    EXPECT_EQ(prepared[static_cast<size_t>(i)], 1) << i;  // once, and before its turn
                    consumed.push_back(i);
                }
                consumedCount = i + 1;
            });
        std::vector<int> expected;
        for (int i = 0; i < c.count; ++i) expected.push_back(i);
        EXPECT_EQ(consumed, expected);
        // No preparation may start as far ahead as atOnce items: with 3 at once, ahead stays at
        // most 2. The max keeps the bound at least 1.
        EXPECT_LT(furthest.load(), std::max(c.atOnce, 1));
    }
}

// A save's results are whole encoded pages: one kept past its use is
// memory that grows with the document.
TEST(OrderedWork, EachResultIsDestroyedOnceUsedSoFewAreEverHeld) {
    for (const Sizes& c : kSizes) {
        SCOPED_TRACE(Named(c));
        std::mutex mutex;
        std::vector<int> destroyed;
        std::atomic<int> made{0};
        int mostHeld = 0;
        struct Result {
            int item;
            std::mutex* mutex;
            std::vector<int>* destroyed;
            ~Result() {
                std::lock_guard lock(*mutex);
                destroyed->push_back(item);
            }
        };
        std::vector<int> used;
        // The explicit type is what the preparation step returns and what the consumer receives by
        // reference next to its index.
        orvo::threads::PrepareAheadInOrder<std::unique_ptr<Result>>(
            c.count, c.atOnce,
            [&](int i) {
                ++made;
                return std::unique_ptr<Result>(new Result{i, &mutex, &destroyed});
            },
            [&](int i, std::unique_ptr<Result>& result) {
                std::lock_guard lock(mutex);
                EXPECT_EQ(result->item, i);
                // When item i is consumed, all i earlier results must already have been destroyed.
                EXPECT_EQ(destroyed.size(), static_cast<size_t>(i)) << "results of earlier items still held at " << i;
                // Results made but not yet destroyed are the ones held in memory right now.
                mostHeld = std::max(mostHeld, made.load() - static_cast<int>(destroyed.size()));
                used.push_back(i);
            });
        EXPECT_EQ(used.size(), static_cast<size_t>(c.count));
        EXPECT_EQ(destroyed.size(), static_cast<size_t>(c.count));
        EXPECT_LE(mostHeld, std::max(c.atOnce, 1));
    }
}

TEST(OrderedWork, AThrowingItemReachesTheCallerAndNothingAfterItIsConsumed) {
    struct Case {
        const char* name;
        bool inPrepare;  // else the consumer throws
        int atOnce;
    };
    for (Case c : {Case{"preparation", true, 3}, Case{"consumer", false, 3}, Case{"one at a time", true, 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> consumed;
        EXPECT_THROW(orvo::threads::PrepareAheadInOrder(
                         20, c.atOnce,
                         [&](int i) {
                             if (c.inPrepare && i == 5) throw std::runtime_error("item 5");
                         },
                         [&](int i) {
                             if (!c.inPrepare && i == 5) throw std::runtime_error("item 5");
                             consumed.push_back(i);
                         }),
                     std::runtime_error);
        // Item 5 either fails to prepare or throws before being recorded, so only items 0 to 4, in
        // order, can have been consumed.
        EXPECT_LE(consumed.size(), 5u);
        for (size_t i = 0; i < consumed.size(); ++i) EXPECT_EQ(consumed[i], static_cast<int>(i));
    }
}

}  // namespace
