/*
 * Scales strokes drawn in a pixel area onto the pad's capture area, dropping strokes that have no
 * points.
 */
#include "tools/padcontrol/capture_view.h"

#include <algorithm>

namespace padcontrol {

Strokes ToPadUnits(const Strokes& strokes, int width, int height) {
    Strokes scaled;
    if (width <= 0 || height <= 0) return scaled;
    // Computes value * to / from in 64 bits, clamped to 0..to-1: with from = 500, x = 250 lands at
    // to / 2 and x = -3 at 0.
    auto scale = [](int value, int from, int to) {
        const long long units = static_cast<long long>(value) * to / from;
        return static_cast<int>(std::clamp<long long>(units, 0, to - 1));
    };
    for (const Stroke& stroke : strokes) {
        Stroke points;
        for (const Point& point : stroke) {
            points.push_back({scale(point.x, width, kPadWidth), scale(point.y, height, kPadHeight)});
        }
        if (!points.empty()) scaled.push_back(std::move(points));
    }
    return scaled;
}

}  // namespace padcontrol
