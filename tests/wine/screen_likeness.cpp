/*
 * Reduces two images to grey statistics per block and compares those, so that glyphs sitting a few
 * pixels apart do not count as a difference. compareScreens runs statsOf over both images twice,
 * with 16-pixel blocks for the overall grey and 8-pixel blocks for ink, and sameLayout turns the
 * three resulting numbers into a verdict. Images that cannot be compared keep the defaults of
 * Likeness, which fail all three limits.
 */
#include "screen_likeness.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane::wintest {

namespace {

struct BlockStats {
    int columns = 0;
    int rows = 0;
    std::vector<double> mean;
    std::vector<double> spread;  // standard deviation of grey within the block
};

BlockStats statsOf(const QImage& image, int block)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    BlockStats s;
    // Whole blocks only: 1280 x 800 gives 80 x 50 blocks of 16, while a height of 84 gives 5 rows
    // and leaves out the last 4 lines.
    s.columns = grey.width() / block;
    s.rows = grey.height() / block;
    s.mean.assign(size_t(s.columns * s.rows), 0.0);
    s.spread.assign(size_t(s.columns * s.rows), 0.0);
    for (int by = 0; by < s.rows; ++by) {
        for (int bx = 0; bx < s.columns; ++bx) {
            double sum = 0;
            double squares = 0;
            for (int y = by * block; y < (by + 1) * block; ++y) {
                const uchar* line = grey.constScanLine(y);
                for (int x = bx * block; x < (bx + 1) * block; ++x) {
                    sum += line[x];
                    squares += double(line[x]) * line[x];
                }
            }
            const double n = double(block) * block;
            const double mean = sum / n;
            s.mean[size_t(by * s.columns + bx)] = mean;
            // Rounding can take the variance of a flat block slightly below zero; the max keeps
            // sqrt from returning NaN.
            s.spread[size_t(by * s.columns + bx)] = std::sqrt(std::max(0.0, squares / n - mean * mean));
        }
    }
    return s;
}

// Grey spread that marks text or an icon in a block; faint borders stay under it.
constexpr double kInk = 20.0;

// Whether the block or one of its eight neighbours has ink: glyphs of the two font
// engines may sit a few pixels apart.
bool inkNear(const BlockStats& s, int bx, int by)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = bx + dx;
            const int y = by + dy;
            // A neighbour needs only a third of kInk, about 6.7, so a stroke split across a block
            // border still counts.
            if (x >= 0 && y >= 0 && x < s.columns && y < s.rows && s.spread[size_t(y * s.columns + x)] >= kInk / 3) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

QString Likeness::describe() const
{
    return QStringLiteral("block difference %1, reference ink found %2, ink not in the reference %3")
        .arg(blockDifference, 0, 'f', 3)
        .arg(inkFound, 0, 'f', 3)
        .arg(inkExtra, 0, 'f', 3);
}

Likeness compareScreens(const QImage& shot, const QImage& reference)
{
    Likeness l;
    // Two null images have equal sizes, so they need their own check; with no blocks the mean
    // below would divide by zero.
    if (shot.size() != reference.size() || shot.isNull()) {
        return l;
    }
    const BlockStats a = statsOf(shot, 16);
    const BlockStats b = statsOf(reference, 16);
    double difference = 0;
    for (size_t i = 0; i < a.mean.size(); ++i) {
        difference += std::abs(a.mean[i] - b.mean[i]);
    }
    l.blockDifference = difference / double(a.mean.size()) / 255.0;

    const BlockStats fineShot = statsOf(shot, 8);
    const BlockStats fineReference = statsOf(reference, 8);
    int referenceInk = 0;
    int found = 0;
    int shotInk = 0;
    int extra = 0;
    for (int y = 0; y < fineReference.rows; ++y) {
        for (int x = 0; x < fineReference.columns; ++x) {
            const size_t i = size_t(y * fineReference.columns + x);
            if (fineReference.spread[i] >= kInk) {
                ++referenceInk;
                found += inkNear(fineShot, x, y);
            }
            if (fineShot.spread[i] >= kInk) {
                ++shotInk;
                extra += !inkNear(fineReference, x, y);
            }
        }
    }
    // A reference without ink gives 0, so sameLayout never accepts a blank reference.
    l.inkFound = referenceInk ? double(found) / referenceInk : 0.0;
    l.inkExtra = shotInk ? double(extra) / shotInk : 0.0;
    return l;
}

bool sameLayout(const Likeness& l)
{
    // The 0.02 allows about 5 of 255 grey levels on average.
    return l.blockDifference < 0.02 && l.inkFound > 0.9 && l.inkExtra < 0.1;
}

}  // namespace korvane::wintest
