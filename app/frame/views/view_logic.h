#pragma once
// The rules behind the shared views, kept out of QML so they can be tested.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QString>
#include <optional>

namespace korvane::frame {

// Layout breakpoints of the window width in logical pixels.
inline constexpr int kWideLayoutWidth = 900;
inline constexpr int kExpandedMenuWidth = 1200;
inline constexpr int kNarrowPageMaxWidth = 520;
inline constexpr int kWideContentMaxWidth = 960;

// Up to two initials: the first grapheme of the first and of the last word.
QString memberInitials(const QString& name);

// Keeps only Western, Arabic-Indic and Extended Arabic-Indic digits, "+", "-" and space.
QString phoneCharacterFilter(const QString& text);

// The dial-code adornment of a phone field for `text` in `country`: the isolated
// dial code, or none when the country has none or the number starts with "+".
std::optional<QString> phoneDialAdornment(const QString& text, const QString& country);

// The CSS cubic-bezier easing with control points (x1, y1), (x2, y2) at progress x.
double cubicBezier(double x1, double y1, double x2, double y2, double x);
// The standard curve of the app's motion: cubic-bezier(0.2, 0.0, 0.0, 1.0).
double emphasizedEase(double t);

// The splash mark: how far the upper shape is above its place, in artboard units,
// and the opacity of the lower shape, at progress t.
double upperShapeOffset(double t);
double lowerShapeOpacity(double t);

// The detail page transition at eased page animation a and eased covering
// animation s; rtl mirrors the slide.
double pageSlideOffset(double a, double s, bool rtl);
double pageSlideOpacity(double a, double s);

// The tab switch: opacity and scale of a child at eased progress t.
double fadeThroughOpacity(bool current, bool animating, double t);
double fadeThroughScale(bool current, bool animating, double t);

// The width of a page framed to phone width in a window of `windowWidth`.
int narrowPageWidth(int windowWidth);

// Of the invalid fields' top edges in screen coordinates (none when not laid out),
// the index of the one to reveal: the highest, the first registered on a tie.
int fieldToReveal(const QList<std::optional<double>>& tops);

// What confirming a prompt sheet gives: the trimmed text, or none when a required
// text is missing (the sheet then shows its error and stays open).
std::optional<QString> promptConfirm(const QString& fieldText, bool required);

// The words of a plan audience ("male", "female", "all").
QString audienceLabel(const QString& audience, bool english);

// Validates every field of a form (items with a validate() method answering
// true when valid); when some are invalid, scrolls the highest one into view at
// 10 % of its view's height and says so in a snack bar. True when all are valid.
bool validateFormAndReveal(const QList<QObject*>& fields, bool english, int durationMs);

// The same rules for QML.
class Ui : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString initials(const QString& name) const { return memberInitials(name); }
    Q_INVOKABLE QString phoneFilter(const QString& text) const { return phoneCharacterFilter(text); }
    Q_INVOKABLE QString dialAdornment(const QString& text, const QString& country) const
    {
        return phoneDialAdornment(text, country).value_or(QString());
    }
    Q_INVOKABLE double ease(double t) const { return emphasizedEase(t); }
    Q_INVOKABLE double slideOffset(double a, double s, bool rtl) const { return pageSlideOffset(a, s, rtl); }
    Q_INVOKABLE double slideOpacity(double a, double s) const { return pageSlideOpacity(a, s); }
    Q_INVOKABLE double fadeOpacity(bool current, bool animating, double t) const
    {
        return fadeThroughOpacity(current, animating, t);
    }
    Q_INVOKABLE double fadeScale(bool current, bool animating, double t) const
    {
        return fadeThroughScale(current, animating, t);
    }
    Q_INVOKABLE int narrowWidth(int windowWidth) const { return narrowPageWidth(windowWidth); }
    Q_INVOKABLE bool wide(int windowWidth) const { return windowWidth >= kWideLayoutWidth; }
    Q_INVOKABLE bool expanded(int windowWidth) const { return windowWidth >= kExpandedMenuWidth; }
    Q_INVOKABLE int contentMaxWidth() const { return kWideContentMaxWidth; }
    Q_INVOKABLE QString heroTag(const QString& memberId) const { return QStringLiteral("member-photo-") + memberId; }
    // The input to a prompt sheet's confirm; an empty QVariant when refused.
    Q_INVOKABLE QVariant confirmPrompt(const QString& text, bool required) const;
    Q_INVOKABLE QString audience(const QString& audience, bool english) const
    {
        return audienceLabel(audience, english);
    }
    Q_INVOKABLE bool validateAndReveal(const QList<QObject*>& fields, bool english, int durationMs) const
    {
        return validateFormAndReveal(fields, english, durationMs);
    }
};

}  // namespace korvane::frame
