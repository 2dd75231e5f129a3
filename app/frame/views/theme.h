#pragma once
// The design tokens: 18 named colours in a light and a dark set, nine text styles
// whose fonts follow the app language, and the theme object QML reads them from.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QVariantAnimation>

namespace korvane::frame {

class AppColors {
    Q_GADGET
    QML_VALUE_TYPE(appColors)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(QColor text MEMBER text CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor textDisabled MEMBER textDisabled CONSTANT)
    Q_PROPERTY(QColor heading MEMBER heading CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor brandGlow MEMBER brandGlow CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    Q_PROPERTY(QColor dangerStrong MEMBER dangerStrong CONSTANT)
    Q_PROPERTY(QColor info MEMBER info CONSTANT)
    Q_PROPERTY(QColor neutral MEMBER neutral CONSTANT)
public:
    QColor background, surface, fill, text, textSecondary, textMuted, textDisabled, heading, border, primary, onPrimary,
        brandGlow, success, warning, danger, dangerStrong, info, neutral;

    static const AppColors& light();
    static const AppColors& dark();

    // Every colour interpolated linearly towards `other` at t; this set unchanged
    // when there is no other set.
    AppColors lerp(const AppColors* other, double t) const;

    bool operator==(const AppColors&) const = default;
};

// One text style: font (families with fallbacks, pixel size, weight, spacing),
// colour and line height as a multiple of the size.
class TextStyle {
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(int size READ size CONSTANT)
public:
    QFont font;
    QColor color;
    qreal lineHeight = 1.0;
    int size() const { return font.pixelSize(); }

    // The logical family name the style asks for first ("Almarai", "DMSans", "Geist").
    QString family;
    int weight = 400;           // CSS weight
    qreal letterSpacing = 0.0;  // logical pixels

    // The same style at another CSS weight: the families are those the app's fonts
    // register for that weight, so every script keeps its own face.
    TextStyle atWeight(int cssWeight) const;
    // The same style at another pixel size.
    TextStyle atPixelSize(int px) const;

    bool operator==(const TextStyle&) const = default;
};

class AppTextStyles {
    Q_GADGET
    QML_VALUE_TYPE(appTextStyles)
    Q_PROPERTY(korvane::frame::TextStyle displayLarge MEMBER displayLarge CONSTANT)
    Q_PROPERTY(korvane::frame::TextStyle displayMedium MEMBER displayMedium CONSTANT)
    Q_PROPERTY(korvane::frame::TextStyle displaySmall MEMBER displaySmall CONSTANT)
    Q_PROPERTY(korvane::frame::TextStyle headline MEMBER headline CONSTANT)
    Q_PROPERTY(korvane::frame::TextStyle title MEMBER title CONSTANT)
    Q_PROPERTY(korvane::frame::TextStyle subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(korvane::frame::TextStyle body MEMBER body CONSTANT)
    Q_PROPERTY(korvane::frame::TextStyle label MEMBER label CONSTANT)
    Q_PROPERTY(korvane::frame::TextStyle caption MEMBER caption CONSTANT)
public:
    TextStyle displayLarge, displayMedium, displaySmall, headline, title, subtitle, body, label, caption;

    // Styles for the app language (Arabic when the canonical code is "ar") with
    // `heading` for the five display/headline/title styles and `text` for the rest.
    static AppTextStyles build(bool arabic, QColor heading, QColor text);

    bool operator==(const AppTextStyles&) const = default;
};

// The family fallback list every style carries.
QStringList fontFallbacks();

// Loads the font files under <assets>/assets/fonts and maps the logical family
// names to the families the files register. False (with a warning) when there are
// none: text then falls back to the system fonts.
bool loadAppFonts(const QString& assetsRoot);
// Starts registering those files on another thread, so that the loadAppFonts that follows
// (on the UI thread, for the same folder) only waits for them and maps their names.
void preloadAppFonts(const QString& assetsRoot);

// The family actually registered for a logical family at a CSS weight; some
// files register a family per weight ("Almarai Bold").
QString registeredFamily(const QString& logical, int weight);

enum class Brightness { light, dark };

// The theme in scope: brightness, language, the colour and text sets, and the
// reduced-motion setting. One per process; the root view drives it.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(bool arabic READ arabic NOTIFY themeChanged)
    Q_PROPERTY(korvane::frame::AppColors colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(korvane::frame::AppTextStyles text READ text NOTIFY colorsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(int motion READ motion NOTIFY reduceMotionChanged)
public:
    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    bool dark() const { return dark_; }
    bool arabic() const { return arabic_; }
    const AppColors& colors() const { return colors_; }
    AppTextStyles text() const;
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    // The standard duration through motionDuration.
    int motion() const { return motionDuration(200); }

    // Switches brightness and language; a brightness change animates the colours
    // over 200 ms, linearly (at once when motion is reduced or `animate` is false).
    void apply(Brightness brightness, bool arabic, bool animate = true);

    // A full-screen view that must look dark whatever the mode holds the dark theme
    // while it is shown (one hold per view; the mode's theme comes back after).
    Q_INVOKABLE void holdDark();
    Q_INVOKABLE void releaseDark();

    // Zero when the platform asks to disable animations, else `ms`.
    Q_INVOKABLE int motionDuration(int ms) const { return reduceMotion_ ? 0 : ms; }
    // `c` at 12 % opacity.
    Q_INVOKABLE QColor tinted(const QColor& c) const;
    Q_INVOKABLE QColor alpha(const QColor& c, qreal a) const;
    // A text style at another weight or size; views never set a font's family, weight
    // or size themselves.
    Q_INVOKABLE korvane::frame::TextStyle weighted(const korvane::frame::TextStyle& style, int cssWeight) const
    {
        return style.atWeight(cssWeight);
    }
    Q_INVOKABLE korvane::frame::TextStyle sized(const korvane::frame::TextStyle& style, int px) const
    {
        return style.atPixelSize(px);
    }
    // The asset key as a URL the views can load.
    Q_INVOKABLE QUrl asset(const QString& key) const;
    Q_INVOKABLE QString brandLogoAsset(bool markOnly) const;

    void setAssetsRoot(const QString& root) { assetsRoot_ = root; }
    QString assetsRoot() const { return assetsRoot_; }

Q_SIGNALS:
    void themeChanged();
    void colorsChanged();
    void reduceMotionChanged();

private:
    explicit Theme(QObject* parent = nullptr);

    void applyColors(bool animate);

    bool modeDark_ = true;  // what the theme mode asks for
    int darkHolds_ = 0;
    bool dark_ = true;
    bool arabic_ = true;
    bool reduceMotion_ = false;
    AppColors colors_;
    QString assetsRoot_;
    QVariantAnimation animation_;
    AppColors from_, to_;
};

// Whether the platform asks for reduced motion: KORVANE_REDUCE_MOTION (1 or 0) when set,
// else the desktop's own animation switch (desktopDisablesAnimations).
bool platformReducesMotion();

}  // namespace korvane::frame
