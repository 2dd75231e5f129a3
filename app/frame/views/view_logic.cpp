/*
 * Turns names, phone text, animation progress and form fields into what the shared views show.
 * Much of it is plain calculation on the arguments, with nothing kept between calls. The motion
 * helpers split a progress from 0 to 1 into stages and shape some of them with a cubic Bezier
 * solver. The form check works on live QML items instead: it asks the fields whether they are
 * valid, picks the highest invalid one, scrolls its enclosing Flickable and posts a snack bar.
 */
#include "app/frame/views/view_logic.h"

#include "app/frame/gym_context.h"
#include "app/frame/phone_rules.h"
#include "app/frame/texts.h"

#include "app/frame/views/messenger.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace korvane::frame {

namespace {

// Cuts at a grapheme boundary and not after one QChar, so a letter with combining marks or a
// surrogate pair stays whole.
QString firstGrapheme(const QString& word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? word.left(end) : word;
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

// Blank input leaves no words and gives an empty text; "ab cd ef" gives "ae", the middle word
// being ignored.
QString memberInitials(const QString& name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return {};
    }
    if (words.size() == 1) {
        return firstGrapheme(words.first());
    }
    return firstGrapheme(words.first()) + firstGrapheme(words.last());
}

QString phoneCharacterFilter(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'0' && u <= u'9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9)
                          || u == u'+' || u == u'-' || u == u' ';
        if (keep) {
            out.append(c);
        }
    }
    return out;
}

std::optional<QString> phoneDialAdornment(const QString& text, const QString& country)
{
    const auto dial = countryDialCode(country);
    if (!dial) {
        return std::nullopt;
    }
    if (toWesternDigits(text).trimmed().startsWith(QLatin1Char('+'))) {
        return std::nullopt;
    }
    return bidiIsolate(*dial);
}

double cubicBezier(double x1, double y1, double x2, double y2, double x)
{
    if (x <= 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    // One coordinate of the curve. Its end points are 0 and 1, so the term with u cubed is zero
    // and left out.
    auto coord = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // Solve coord(x1, x2, t) = x by bisection; x(t) is monotonic for x1, x2 in [0, 1].
    double lo = 0, hi = 1, t = x;
    // Sixty halvings narrow the interval to 2^-60, finer than a double resolves near 1, at a fixed
    // cost.
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (coord(x1, x2, t) < x) {
            lo = t;
        } else {
            hi = t;
        }
    }
    return coord(y1, y2, t);
}

double emphasizedEase(double t)
{
    return cubicBezier(0.2, 0.0, 0.0, 1.0, t);
}

double upperShapeOffset(double t)
{
    constexpr double land = 0.3809;
    if (t <= 0) {
        return -200;
    }
    if (t >= land) {
        return 0;
    }
    // The control value 1.963 lies above 1, so the shape overshoots before it settles: at about 64
    // % of the fall the curve gives 1.236, and -200 * (1 - 1.236) is some 47 units past its place.
    return -200 * (1 - cubicBezier(0.571, 1.963, 0.8, 1.0, t / land));
}

double lowerShapeOpacity(double t)
{
    constexpr double start = 0.3809, end = 0.7284;
    if (t <= start) {
        return 0;
    }
    if (t >= end) {
        return 1;
    }
    return cubicBezier(0.0, 0.0, 0.58, 1.0, (t - start) / 0.3475);
}

// Left to right, a page enters from +30 (a = 0) to 0 (a = 1) and moves on to -30 when covered (s =
// 1); rtl flips the signs.
double pageSlideOffset(double a, double s, bool rtl)
{
    const double d = rtl ? -1.0 : 1.0;
    return (1 - a) * 30 * d - 30 * d * s;
}

double pageSlideOpacity(double a, double s)
{
    return clamp01((a - 0.35) / 0.65) * (1 - clamp01(s / 0.35));
}

// The outgoing child is gone at t = 0.35, where the incoming one begins, so the two do not show
// through each other.
double fadeThroughOpacity(bool current, bool animating, double t)
{
    if (current) {
        return animating ? clamp01((t - 0.35) / 0.65) : 1.0;
    }
    return 1 - clamp01(t / 0.35);
}

double fadeThroughScale(bool current, bool animating, double t)
{
    if (current && animating) {
        return 0.92 + 0.08 * clamp01((t - 0.35) / 0.65);
    }
    return 1.0;
}

int narrowPageWidth(int windowWidth)
{
    return windowWidth < kWideLayoutWidth ? windowWidth : std::min(windowWidth, kNarrowPageMaxWidth);
}

int fieldToReveal(const QList<std::optional<double>>& tops)
{
    int best = -1;
    double bestTop = INFINITY;
    for (int i = 0; i < tops.size(); ++i) {
        const double top = tops[i].value_or(INFINITY);
        // The test for best < 0 takes index 0 even when no field has a position, so -1 means an
        // empty list; the strict < keeps the earlier of two equal tops.
        if (best < 0 || top < bestTop) {
            best = i;
            bestTop = top;
        }
    }
    return best;
}

std::optional<QString> promptConfirm(const QString& fieldText, bool required)
{
    const QString trimmed = fieldText.trimmed();
    if (required && trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

QVariant Ui::confirmPrompt(const QString& text, bool required) const
{
    const auto r = promptConfirm(text, required);
    // An optional text left blank gives an empty string, unlike the invalid QVariant of a refusal,
    // which QML sees as undefined.
    return r ? QVariant(*r) : QVariant();
}

}  // namespace korvane::frame

namespace korvane::frame {

QString audienceLabel(const QString& audience, bool english)
{
    if (audience == QLatin1String("male")) {
        return texts::audienceMale.pick(english);
    }
    if (audience == QLatin1String("female")) {
        return texts::audienceFemale.pick(english);
    }
    return texts::audienceAll.pick(english);
}

namespace {

// The nearest enclosing Flickable (any item with contentY and a height).
QQuickItem* scrollerOf(QQuickItem* item)
{
    // Starts at the parent, so a field that is itself a Flickable is passed over; inherits() also
    // accepts subclasses such as ListView.
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable")) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

bool validateFormAndReveal(const QList<QObject*>& fields, bool english, int durationMs)
{
    QList<QObject*> invalid;
    QList<std::optional<double>> tops;
    for (QObject* f : fields) {
        bool ok = true;
        // Null entries and objects without a validate() count as valid.
        if (f && f->metaObject()->indexOfMethod("validate()") >= 0) {
            QVariant r;
            QMetaObject::invokeMethod(f, "validate", Q_RETURN_ARG(QVariant, r));
            ok = r.toBool();
        }
        if (!ok) {
            invalid << f;
            auto* item = qobject_cast<QQuickItem*>(f);
            // Grows in step with invalid, so the index from fieldToReveal fits both lists.
            tops << (item && item->window() && item->isVisible()
                         ? std::optional<double>(item->mapToScene(QPointF(0, 0)).y())
                         : std::nullopt);
        }
    }
    if (invalid.isEmpty()) {
        return true;
    }
    auto* target = qobject_cast<QQuickItem*>(invalid[fieldToReveal(tops)]);
    if (QQuickItem* scroller = target ? scrollerOf(target) : nullptr) {
        const QPointF inContent =
            target->mapToItem(scroller->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        const double maxY = std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height());
        // With a view 500 high and content of 1000, a field at 300 scrolls to 250; one at 700
        // would need 650 and stops at the limit of 500.
        const double y = std::clamp(inContent.y() - 0.1 * scroller->height(), 0.0, maxY);
        auto* anim = new QPropertyAnimation(scroller, "contentY", scroller);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.2, 0.0), QPointF(0.0, 1.0), QPointF(1.0, 1.0));
        anim->setEasingCurve(curve);
        anim->setDuration(durationMs);
        anim->setEndValue(y);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    Messenger::instance()->showTextSnack(texts::checkHighlightedFields.pick(english));
    return false;
}

}  // namespace korvane::frame
