/*
 * Take waits on the condition until enough pixels are free. Give returns them and wakes every
 * waiter, since each may need a different amount.
 */
#include "scanner/core/pixel_budget.h"

namespace imbrel {

bool PixelBudget::Take(long long pixels) {
    if (pixels > total_) return false;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return free_ >= pixels; });
    free_ -= pixels;
    return true;
}

void PixelBudget::Give(long long pixels) {
    {
        std::lock_guard lock(mutex_);
        free_ += pixels;
    }
    changed_.notify_all();
}

}  // namespace imbrel
