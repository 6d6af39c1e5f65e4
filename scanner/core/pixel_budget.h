// The decoded pixels one operation (an export, a print) may hold at once.
// Each page decoded for it takes its share first and gives it back after;
// a page waits while others hold the rest.
#pragma once

#include <condition_variable>
#include <mutex>

namespace imbrel {

// One page at the largest a page may be, or several ordinary ones at once:
// 256 MB as colour.
constexpr long long kMaxOperationPixels = 64LL * 1024 * 1024;

class PixelBudget {
public:
    explicit PixelBudget(long long pixels = kMaxOperationPixels) : free_(pixels), total_(pixels) {}
    // Waits until `pixels` are free and takes them; false at once when the
    // whole budget is smaller.
    bool Take(long long pixels);
    void Give(long long pixels);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long long free_;
    const long long total_;
};

// Holds a share for one scope.
class PixelShare {
public:
    PixelShare(PixelBudget& budget, long long pixels) : budget_(budget), pixels_(pixels), held_(budget.Take(pixels)) {}
    ~PixelShare() {
        if (held_) budget_.Give(pixels_);
    }
    PixelShare(const PixelShare&) = delete;
    PixelShare& operator=(const PixelShare&) = delete;

private:
    PixelBudget& budget_;
    long long pixels_;
    bool held_;
};

}  // namespace imbrel
