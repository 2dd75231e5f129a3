#pragma once
// How alike a screenshot of the Windows program and the Linux program's rendering of the
// same scene are. Fonts are rasterised by different engines on the two systems, so the
// comparison is of layout, not pixels: the grey level of 16-pixel blocks, and where the
// ink (text, icons, borders) lies in 8-pixel blocks.
#include <QImage>
#include <QString>

namespace korvane::wintest {

struct Likeness {
    double blockDifference = 1.0;  // mean |grey difference| of 16-pixel blocks, 0..1
    double inkFound = 0.0;         // share of the reference's ink blocks that have ink in the shot
    double inkExtra = 1.0;         // share of the shot's ink blocks that the reference has none near
    QString describe() const;
};

Likeness compareScreens(const QImage& shot, const QImage& reference);

// The same layout: close block by block, the reference's ink (its Arabic text among it)
// found in place, and little ink where the reference has none.
bool sameLayout(const Likeness& l);

}  // namespace korvane::wintest
