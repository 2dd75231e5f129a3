/*
 * Draws the two-part mark for a given animation progress. The outlines are parsed once from SVG
 * path text and reused for later frames; paintBrandMark fits a 428 by 848 artboard into the view
 * and places the shapes on it. brandMarkBox finds a smaller area that gives the same picture, so
 * both must keep the same artboard size and scale rule. BrandMarkPainter holds the progress and
 * repaints when it changes.
 */
#include "app/frame/views/brand_mark.h"

#include "app/frame/views/view_logic.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvane::frame {

QPainterPath parseSvgPath(const QString& data)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    qsizetype i = 0;
    const qsizetype n = data.size();
    auto skip = [&] {
        while (i < n && (data[i].isSpace() || data[i] == QLatin1Char(','))) ++i;
    };
    // Reads the longest run that can be a number and stops at a sign or a second dot, since path
    // data may leave out separators: "1.5.5" gives 1.5 and .5, and "3-4" gives 3 and -4. It fails
    // when no number is there, which ends the parse with the path built so far.
    auto number = [&](double& out) {
        skip();
        const qsizetype start = i;
        if (i < n && (data[i] == QLatin1Char('-') || data[i] == QLatin1Char('+'))) ++i;
        bool dot = false, exp = false;
        while (i < n) {
            const QChar c = data[i];
            if (c.isDigit()) {
                ++i;
            } else if (c == QLatin1Char('.') && !dot && !exp) {
                dot = true;
                ++i;
            } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && !exp) {
                exp = true;
                ++i;
                if (i < n && (data[i] == QLatin1Char('-') || data[i] == QLatin1Char('+'))) ++i;
            } else {
                break;
            }
        }
        bool ok = false;
        out = data.mid(start, i - start).toDouble(&ok);
        return ok;
    };
    QChar cmd;
    QPointF cur, startPt;
    while (true) {
        skip();
        if (i >= n) break;
        // Without a letter the last command repeats with the next numbers. Before the first
        // command and after Z there is nothing to repeat, so the parse stops.
        if (data[i].isLetter()) {
            cmd = data[i++];
        } else if (cmd.isNull()) {
            break;
        }
        const bool rel = cmd.isLower();
        // Fixed before the points are read, so all points of one relative curve count from where
        // the curve starts.
        const QPointF base = rel ? cur : QPointF();
        double a, b, c, d, e, f;
        switch (cmd.toUpper().unicode()) {
        case 'M':
            if (!number(a) || !number(b)) return path;
            cur = base + QPointF(a, b);
            path.moveTo(cur);
            startPt = cur;
            cmd = rel ? QLatin1Char('l') : QLatin1Char('L');  // further pairs are lines
            break;
        case 'L':
            if (!number(a) || !number(b)) return path;
            cur = base + QPointF(a, b);
            path.lineTo(cur);
            break;
        case 'H':
            if (!number(a)) return path;
            cur.setX(rel ? cur.x() + a : a);
            path.lineTo(cur);
            break;
        case 'V':
            if (!number(a)) return path;
            cur.setY(rel ? cur.y() + a : a);
            path.lineTo(cur);
            break;
        case 'C':
            if (!number(a) || !number(b) || !number(c) || !number(d) || !number(e) || !number(f)) return path;
            path.cubicTo(base + QPointF(a, b), base + QPointF(c, d), base + QPointF(e, f));
            cur = base + QPointF(e, f);
            break;
        case 'Q':
            if (!number(a) || !number(b) || !number(c) || !number(d)) return path;
            path.quadTo(base + QPointF(a, b), base + QPointF(c, d));
            cur = base + QPointF(c, d);
            break;
        case 'Z':
            path.closeSubpath();
            cur = startPt;
            // Z reads no numbers; if it stayed current, a number after it would repeat it forever.
            cmd = QChar();
            break;
        default:
            return path;
        }
    }
    return path;
}

// The two outlines of the mark, in their own coordinates.
const QPainterPath& markUpperShape()
{
    // Two diamonds, 86 and 38 across. Both run clockwise, so it is the even-odd rule that turns
    // the inner one into a hole.
    static const QPainterPath p = parseSvgPath(QStringLiteral("M43 0L86 43L43 86L0 43Z M43 24L62 43L43 62L24 43Z"));
    return p;
}

const QPainterPath& markLowerShape()
{
    static const QPainterPath p = parseSvgPath(QStringLiteral("M0 0L46 32L92 0L92 30L46 62L0 30Z"));
    return p;
}

void paintBrandMark(QPainter& painter, QSizeF size, double t)
{
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    t = std::clamp(t, 0.0, 1.0);
    const double s = std::min(size.width() / 428.0, size.height() / 848.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((size.width() - 428 * s) / 2, (size.height() - 848 * s) / 2);
    painter.scale(s, s);
    const double a = lowerShapeOpacity(t);
    if (a > 0) {
        painter.save();
        painter.translate(168.292, 424.286);
        QColor red(0xE6, 0x1E, 0x32);
        red.setAlphaF(static_cast<float>(a));
        painter.fillPath(markLowerShape(), red);
        painter.restore();
    }
    painter.save();
    // The offset is in artboard units, because the scale is already set. At offset 0 the shape
    // spans 334 to 420, just above the lower one at 424.286.
    painter.translate(171.396, 334.0 + upperShapeOffset(t));
    painter.fillPath(markUpperShape(), QColor(0xED, 0xED, 0xED));
    painter.restore();
    painter.restore();
}

namespace {
// The least whole length of at least `need` that leaves an even margin in `total`, so the
// box sits on whole pixels; a fractional total keeps its full length.
double boxLength(double total, double need)
{
    if (total != std::floor(total)) {
        return total;
    }
    // The small allowance keeps a rounding error such as 428.0000001 from costing extra pixels.
    double length = std::ceil(need - 1e-6);
    if (std::fmod(total - length, 2.0) != 0) {
        length += 1;
    }
    return std::min(length, total);
}
}  // namespace

QRectF brandMarkBox(QSizeF area)
{
    if (area.width() <= 0 || area.height() <= 0) {
        return {};
    }
    // For 1080 by 1920, s is 1920 / 848, about 2.264, and the width needs 969.06: that rounds up
    // to 970, leaving margins of 55. The height takes all 1920, so painting into the box finds the
    // same scale.
    const double s = std::min(area.width() / 428.0, area.height() / 848.0);
    const double w = boxLength(area.width(), 428 * s);
    const double h = boxLength(area.height(), 848 * s);
    return {(area.width() - w) / 2, (area.height() - h) / 2, w, h};
}

BrandMarkPainter::BrandMarkPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

// Values outside 0 to 1 are kept as given; paintBrandMark clamps them.
void BrandMarkPainter::setProgress(double p)
{
    if (p != progress_) {
        progress_ = p;
        Q_EMIT progressChanged();
        update();
    }
}

void BrandMarkPainter::paint(QPainter* painter)
{
    paintBrandMark(*painter, size(), progress_);
}

}  // namespace korvane::frame
