// How much address space a step takes at its peak, memory it never touched
// included (a picture allocated and refused before a pixel was written).
#pragma once

#include <functional>

namespace orvo::test {

// The step runs in a child process, whose peak starts at its size when it
// is made: the answer is the step's own peak in kilobytes beyond what the
// process held before it, or -1 when the child could not be made or did not
// answer.
long AddressPeakKilobytes(const std::function<void()>& step);

}  // namespace orvo::test
