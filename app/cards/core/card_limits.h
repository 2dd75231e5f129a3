#pragma once
// Bounds for template values that size work. Templates arrive by sync from the server, so
// a stored value must never make a card allocate, loop or lay out without limit. The
// built-in templates lie well inside every bound.
#include <QtGlobal>

#include <cmath>

namespace korvane::cards {

struct CardLimits {
    static constexpr double maxCanvasSide = 4096;  // canvas width and height (pixels of the PNG)
    static constexpr double maxBoxSide = 8192;     // panel, image and logo boxes, text widths
    static constexpr double maxFontSize = 400;     // the fit loop steps one unit at a time
    static constexpr int maxLines = 12;
    static constexpr int maxScallops = 64;
    static constexpr double maxScallopRadius = 1024;
    static constexpr double maxQrSize = 4096;
    static constexpr int maxQrMargin = 40;
};

// `v` within [lo, hi]; not-a-number gives `lo`.
inline double clampCardValue(double v, double lo, double hi)
{
    if (std::isnan(v)) {
        return lo;
    }
    return qBound(lo, v, hi);
}

}  // namespace korvane::cards
