/*
 * Holds the light and dark palettes, registers the app's font files and builds text styles from
 * both, published through one Theme object. Font files can be registered early on another thread
 * by preloadAppFonts; loadAppFonts then collects the faces into the family map that style lookups
 * read, so styles built before it get plain family names. The requested brightness and the count
 * of dark holds meet in applyColors, which picks the palette and either fades to it or sets it at
 * once.
 */
#include "app/frame/views/theme.h"

#include "app/frame/views/desktop_motion.h"

#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QUrl>
#include <QtDebug>

#include <future>
#include <optional>
#include <tuple>

namespace korvane::frame {

namespace {

QColor rgb(QRgb v, double opacity = 1.0)
{
    QColor c = QColor::fromRgb(v);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    auto mix = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

// Logical family -> CSS weight -> registered family.
QHash<QString, QMap<int, QString>>& familyMap()
{
    // No lock guards this map, so the preload thread must leave it alone; it hands its faces back
    // and loadAppFonts fills the map.
    static QHash<QString, QMap<int, QString>> map;
    return map;
}

// Style and family are searched together because a weight may stand in either: style "Regular"
// with family "Almarai Light" gives 300. The longer names are tested first, since "semibold" and
// "extrabold" also contain "bold". Without a known word the weight is 400.
int cssWeight(const QString& style, const QString& family)
{
    const QString s = (style + QLatin1Char(' ') + family).toLower();
    if (s.contains(QLatin1String("extrabold")) || s.contains(QLatin1String("extra bold"))) return 800;
    if (s.contains(QLatin1String("semibold")) || s.contains(QLatin1String("semi bold"))) return 600;
    if (s.contains(QLatin1String("bold"))) return 700;
    if (s.contains(QLatin1String("medium"))) return 500;
    if (s.contains(QLatin1String("light"))) return 300;
    return 400;
}

}  // namespace

const AppColors& AppColors::light()
{
    // The values go by position, so they must keep the order in which AppColors takes them, here
    // and in dark().
    static const AppColors c{
        rgb(0xF7F7F7), rgb(0xFFFFFF), rgb(0x161616, 0.06), rgb(0x161616), rgb(0x4A4A4A), rgb(0x636363),
        rgb(0x9A9A9A), rgb(0x161616), rgb(0x161616, 0.12), rgb(0x161616), rgb(0xFFFFFF), rgb(0xE61E32, 0.35),
        rgb(0x166534), rgb(0x92400E), rgb(0xC4162A),       rgb(0xC4162A), rgb(0x1D4ED8), rgb(0x636363)};
    return c;
}

const AppColors& AppColors::dark()
{
    static const AppColors c{
        rgb(0x0A0A0A), rgb(0x161616), rgb(0xD4D4D4, 0.10), rgb(0xEDEDED), rgb(0xC2C2C2), rgb(0x949494),
        rgb(0xB2B2B2), rgb(0xFFFFFF), rgb(0xE5E5E5, 0.15), rgb(0xFFFFFF), rgb(0x161616), rgb(0xE61E32, 0.565),
        rgb(0x4ADE80), rgb(0xFBBF24), rgb(0xEE3A4C),       rgb(0xE61E32), rgb(0x60A5FA), rgb(0x949494)};
    return c;
}

AppColors AppColors::lerp(const AppColors* other, double t) const
{
    if (!other) {
        return *this;
    }
    AppColors r;
    r.background = lerpColor(background, other->background, t);
    r.surface = lerpColor(surface, other->surface, t);
    r.fill = lerpColor(fill, other->fill, t);
    r.text = lerpColor(text, other->text, t);
    r.textSecondary = lerpColor(textSecondary, other->textSecondary, t);
    r.textMuted = lerpColor(textMuted, other->textMuted, t);
    r.textDisabled = lerpColor(textDisabled, other->textDisabled, t);
    r.heading = lerpColor(heading, other->heading, t);
    r.border = lerpColor(border, other->border, t);
    r.primary = lerpColor(primary, other->primary, t);
    r.onPrimary = lerpColor(onPrimary, other->onPrimary, t);
    r.brandGlow = lerpColor(brandGlow, other->brandGlow, t);
    r.success = lerpColor(success, other->success, t);
    r.warning = lerpColor(warning, other->warning, t);
    r.danger = lerpColor(danger, other->danger, t);
    r.dangerStrong = lerpColor(dangerStrong, other->dangerStrong, t);
    r.info = lerpColor(info, other->info, t);
    r.neutral = lerpColor(neutral, other->neutral, t);
    return r;
}

QStringList fontFallbacks()
{
    return {QStringLiteral("Almarai"), QStringLiteral("DMSans"), QStringLiteral("Geist"), QStringLiteral("Inter")};
}

// With 300, 400 and 700 registered, 500 finds 400, 900 finds 700 and 200 finds 300. A family with
// nothing registered returns its own name, so the lookup below never meets an empty map.
QString registeredFamily(const QString& logical, int weight)
{
    const auto it = familyMap().constFind(logical);
    if (it == familyMap().constEnd() || it->isEmpty()) {
        return logical;
    }
    // The nearest weight at or below, else the lightest above.
    auto w = it->upperBound(weight);
    if (w == it->constBegin()) {
        return w.value();
    }
    return std::prev(w).value();
}

namespace {

// What the font files under one folder registered: the logical family, the CSS weight
// and the registered family of each face.
struct FontFaces {
    int loaded = 0;
    QList<std::tuple<QString, int, QString>> faces;
};

// Registers the files with the font database, which takes calls from any thread.
FontFaces registerFontFiles(const QString& folder)
{
    const QHash<QString, QString> logicalOf{{QStringLiteral("Almarai"), QStringLiteral("Almarai")},
                                            {QStringLiteral("DMSans"), QStringLiteral("DMSans")},
                                            {QStringLiteral("Geist"), QStringLiteral("Geist")}};
    FontFaces out;
    for (auto it = logicalOf.constBegin(); it != logicalOf.constEnd(); ++it) {
        QDirIterator files(QDir(folder).filePath(it.key()), {QStringLiteral("*.ttf"), QStringLiteral("*.woff")},
                           QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            const int id = QFontDatabase::addApplicationFont(file);
            if (id < 0) {
                continue;
            }
            ++out.loaded;
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                const QStringList styles = QFontDatabase::styles(family);
                for (const QString& style : styles) {
                    out.faces.append({it.value(), cssWeight(style, family), family});
                }
                // A family that reports no styles still gets a face, with the weight read from its
                // name alone.
                if (styles.isEmpty()) {
                    out.faces.append({it.value(), cssWeight(QString(), family), family});
                }
            }
        }
    }
    return out;
}

// The fonts being registered on another thread since preloadAppFonts, and for which folder.
struct FontPreload {
    QString folder;
    std::future<FontFaces> faces;
};
std::optional<FontPreload>& fontPreload()
{
    static std::optional<FontPreload> preload;
    return preload;
}

QString fontFolder(const QString& assetsRoot)
{
    return QDir(assetsRoot).filePath(QStringLiteral("assets/fonts"));
}

}  // namespace

// Only the first call starts a thread; later ones return, even with another folder. fontPreload
// has no lock, so this and loadAppFonts belong on the same thread.
void preloadAppFonts(const QString& assetsRoot)
{
    if (fontPreload()) {
        return;
    }
    const QString folder = fontFolder(assetsRoot);
    // The future has to be stored: one from std::async waits for its task when destroyed, so
    // dropping it here would block until the fonts are registered.
    fontPreload() = FontPreload{folder, std::async(std::launch::async, [folder] { return registerFontFiles(folder); })};
}

bool loadAppFonts(const QString& assetsRoot)
{
    const QString folder = fontFolder(assetsRoot);
    FontFaces loaded;
    // Waits for the preload if it covers this folder. get() empties the future, so valid() turns
    // false and a second call reads the files itself.
    if (fontPreload() && fontPreload()->folder == folder && fontPreload()->faces.valid()) {
        loaded = fontPreload()->faces.get();
    } else {
        loaded = registerFontFiles(folder);
    }
    // The names and substitutions are set here, on the thread that lays out text.
    QSet<QString> logicals;
    for (const auto& [logical, weight, family] : loaded.faces) {
        familyMap()[logical].insert(weight, family);
        logicals.insert(logical);
    }
    // A separate pass, because the face nearest to 400 is known only once the weights are all in
    // the map.
    for (const QString& logical : logicals) {
        // Plain family names ("DMSans") resolve to what the files registered.
        const QString regular = registeredFamily(logical, 400);
        if (regular != logical) {
            QFont::insertSubstitution(logical, regular);
        }
    }
    if (loaded.loaded == 0) {
        qWarning("fonts: none found under %s; using the system fonts (run scripts/fonts)", qPrintable(folder));
        return false;
    }
    return true;
}

namespace {

// The first choice leads and the fallbacks follow for glyphs it lacks, resolved at the same weight
// and without duplicates: "DMSans" with nothing registered gives DMSans, Almarai, Geist, Inter.
QStringList familiesFor(const QString& first, int weight)
{
    QStringList families{registeredFamily(first, weight)};
    for (const QString& f : fontFallbacks()) {
        const QString real = registeredFamily(f, weight);
        if (!families.contains(real)) {
            families << real;
        }
    }
    return families;
}

TextStyle makeStyle(bool arabic, int size, qreal height, int latinWeight, int arabicWeight, qreal latinSpacing,
                    const char* latinFamily, QColor color)
{
    TextStyle s;
    // The logical name is kept, not the registered one, so that atWeight can look the family up
    // again.
    s.family = arabic ? QStringLiteral("Almarai") : QString::fromLatin1(latinFamily);
    s.weight = arabic ? arabicWeight : latinWeight;
    // Extra spacing would pull joined Arabic letters apart.
    s.letterSpacing = arabic ? 0.0 : latinSpacing;
    s.lineHeight = height;
    s.color = color;
    s.font.setFamilies(familiesFor(s.family, s.weight));
    s.font.setPixelSize(size);
    s.font.setWeight(static_cast<QFont::Weight>(s.weight));
    s.font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
    return s;
}

}  // namespace

// Families are looked up anew because a weight can be registered under its own family name;
// setting the font's weight alone would keep the old one.
TextStyle TextStyle::atWeight(int cssWeight) const
{
    TextStyle s = *this;
    s.weight = cssWeight;
    s.font.setFamilies(familiesFor(family, cssWeight));
    s.font.setWeight(static_cast<QFont::Weight>(cssWeight));
    return s;
}

TextStyle TextStyle::atPixelSize(int px) const
{
    TextStyle s = *this;
    s.font.setPixelSize(px);
    return s;
}

AppTextStyles AppTextStyles::build(bool arabic, QColor heading, QColor text)
{
    // The numbers in each row are pixel size, line height, Latin weight, Arabic weight and Latin
    // letter spacing. The title, say, is DMSans at 500 in Latin and Almarai at 700 in Arabic.
    AppTextStyles t;
    t.displayLarge = makeStyle(arabic, 32, 1.0, 500, 700, -1.12, "DMSans", heading);
    t.displayMedium = makeStyle(arabic, 28, 1.0, 500, 700, 0, "Geist", heading);
    t.displaySmall = makeStyle(arabic, 24, 1.11, 500, 700, 0, "Geist", heading);
    t.headline = makeStyle(arabic, 22, 1.5, 600, 700, 0, "DMSans", heading);
    t.title = makeStyle(arabic, 20, 1.33, 500, 700, 0, "DMSans", heading);
    t.subtitle = makeStyle(arabic, 17, 1.5, 500, 400, 0, "DMSans", text);
    t.body = makeStyle(arabic, 16, 1.5, 400, 400, 0, "DMSans", text);
    t.label = makeStyle(arabic, 15, 1.5, 500, 700, 0.375, "DMSans", text);
    t.caption = makeStyle(arabic, 13, 1.5, 500, 400, 0.3302, "DMSans", text);
    return t;
}

bool platformReducesMotion()
{
    const QByteArray env = qgetenv("KORVANE_REDUCE_MOTION");
    // A non-empty variable overrides the desktop setting: "0" allows motion, any other value
    // reduces it.
    if (!env.isEmpty()) {
        return env != "0";
    }
    return desktopDisablesAnimations();
}

Theme::Theme(QObject* parent) : QObject(parent), reduceMotion_(platformReducesMotion()), colors_(AppColors::dark())
{
    animation_.setDuration(200);
    animation_.setEasingCurve(QEasingCurve::Linear);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        colors_ = from_.lerp(&to_, v.toDouble());
        Q_EMIT colorsChanged();
    });
}

Theme* Theme::instance()
{
    static Theme* theme = new Theme;
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* t = instance();
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

AppTextStyles Theme::text() const
{
    return AppTextStyles::build(arabic_, colors_.heading, colors_.text);
}

void Theme::setReduceMotion(bool reduce)
{
    if (reduce != reduceMotion_) {
        reduceMotion_ = reduce;
        Q_EMIT reduceMotionChanged();
    }
}

void Theme::apply(Brightness brightness, bool arabic, bool animate)
{
    modeDark_ = brightness == Brightness::dark;
    const bool langSwitch = arabic != arabic_;
    // Set before applyColors, whose signals may make listeners read the text styles.
    arabic_ = arabic;
    applyColors(animate);
    if (langSwitch) {
        Q_EMIT themeChanged();
        Q_EMIT colorsChanged();
    }
}

// Holds are counted, so they may overlap: after two holds, one release leaves 1 and the theme
// stays dark; the second returns to modeDark_. A brightness applied meanwhile is stored and shows
// after the last release.
void Theme::holdDark()
{
    ++darkHolds_;
    applyColors(false);
}

void Theme::releaseDark()
{
    // A surplus release stays at 0 and cannot cancel a later hold.
    darkHolds_ = std::max(0, darkHolds_ - 1);
    applyColors(false);
}

void Theme::applyColors(bool animate)
{
    const bool dark = modeDark_ || darkHolds_ > 0;
    const bool themeSwitch = dark != dark_;
    dark_ = dark;
    const AppColors& target = dark ? AppColors::dark() : AppColors::light();
    if (themeSwitch && animate && !reduceMotion_) {
        animation_.stop();
        // Starting from the current colours, a switch back in mid-fade shows no jump. Both ends
        // are set before start(), which can deliver a value at once.
        from_ = colors_;
        to_ = target;
        animation_.start();
    } else if (!(colors_ == target)) {
        // Also reached without a switch: a second call in mid-fade finds colors_ short of the
        // target, ends the fade and jumps there.
        animation_.stop();
        colors_ = target;
        Q_EMIT colorsChanged();
    }
    if (themeSwitch) {
        Q_EMIT themeChanged();
        Q_EMIT colorsChanged();
    }
}

QColor Theme::tinted(const QColor& c) const
{
    return alpha(c, 0.12);
}

// Replaces the opacity rather than scaling it: a colour at 0.06 with a = 0.12 ends at 0.12.
QColor Theme::alpha(const QColor& c, qreal a) const
{
    QColor r = c;
    r.setAlphaF(static_cast<float>(a));
    return r;
}

QUrl Theme::asset(const QString& key) const
{
    // Without an assets root the key is looked up in the compiled-in resources; keys are relative
    // in both cases.
    if (assetsRoot_.isEmpty()) {
        return QUrl(QStringLiteral("qrc:/korvane/") + key);
    }
    return QUrl::fromLocalFile(QDir(assetsRoot_).filePath(key));
}

QString Theme::brandLogoAsset(bool markOnly) const
{
    return dark_ && !markOnly ? QStringLiteral("assets/branding/korvane-logo-on-dark.svg")
                              : QStringLiteral("assets/branding/korvane-mark.svg");
}

}  // namespace korvane::frame
