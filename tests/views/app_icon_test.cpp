// The app's icons: every name has a valid SVG file, an icon draws in its colour
// only, directional icons turn with the layout, and the views name only known icons.
#include "app/frame/views/app_icon.h"
#include "tests/views/qml_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

using korvane::frame::AppIcon;
using korvane::test::createQml;

namespace {

QString sourceDir()
{
    // When the variable is not set this is empty, and the paths built from it are relative to the
    // working directory.
    return QString::fromLocal8Bit(qgetenv("KORVANE_SOURCE_DIR"));
}

bool iconsFetched()
{
    return QFileInfo::exists(QDir(sourceDir()).filePath(QStringLiteral("assets/icons")));
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it has to
// expand in the test body itself to end the test.
#define SKIP_WITHOUT_ICON_FILES() \
    if (!iconsFetched())          \
    GTEST_SKIP() << "assets/icons is missing: the icon fetch at set-up (scripts/icons) failed or did not run"

// Counts every pixel with any coverage, faint edges included, so 0 means that nothing at all was
// painted.
int opaquePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += qAlpha(image.pixel(x, y)) > 0;
        }
    }
    return n;
}

class AppIconTest : public ::testing::Test {
protected:
    QQmlEngine engine;

    // An AppIcon as a view declares it, under a left-to-right or a mirrored layout,
    // painted at 48 x 48.
    QImage paint(const QString& props, bool rtl)
    {
        // childrenInherit passes the mirroring from the Item down to the icon. Both placeholders
        // are filled by a single arg call, so a percent sign in props would not be taken for
        // another one.
        const QString qml = QStringLiteral(
                                "import QtQuick\nimport Korvane.Frame\n"
                                "Item { LayoutMirroring.enabled: %1; LayoutMirroring.childrenInherit: true\n"
                                "  AppIcon { objectName: \"icon\"; width: 48; height: 48; %2 } }")
                                .arg(rtl ? "true" : "false", props);
        QString errors;
        // root owns the icon found below, so it has to stay in scope until the painting is done.
        auto root = createQml(engine, qml.toUtf8(), &errors);
        EXPECT_TRUE(root) << errors.toStdString();
        auto* icon = root ? root->findChild<AppIcon*>(QStringLiteral("icon")) : nullptr;
        EXPECT_TRUE(icon) << props.toStdString();
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; without the fill, leftover bytes would be
        // counted as drawn pixels.
        image.fill(Qt::transparent);
        // The EXPECT checks above do not stop the test, so a failed load ends here with a fully
        // transparent image instead of a null pointer call.
        if (icon) {
            QPainter painter(&image);
            // Painted straight into the image, so no window or render pass is needed.
            icon->paint(&painter);
        }
        return image;
    }
};

TEST_F(AppIconTest, EveryNameHasAValidSvgFile)
{
    SKIP_WITHOUT_ICON_FILES();
    ASSERT_FALSE(AppIcon::names().isEmpty());
    for (const QString& name : AppIcon::names()) {
        // Each name needs a file in both styles, so a new name without a usable filled path fails
        // here.
        for (const bool filled : {false, true}) {
            const QString path = QDir(sourceDir()).filePath(AppIcon::file(name, filled));
            QSvgRenderer svg(path);
            EXPECT_TRUE(svg.isValid()) << name.toStdString() << (filled ? " (filled): " : ": ") << path.toStdString();
        }
    }
}

TEST_F(AppIconTest, DrawsInItsColourOnlyAndUnknownNamesDrawNothing)
{
    SKIP_WITHOUT_ICON_FILES();
    struct Case {
        const char* props;
        QColor color;
        bool drawn;
    };
    const Case cases[] = {
        {"name: \"settings\"; color: \"#E61E32\"", QColor("#E61E32"), true},
        {"name: \"qr\"; filled: true; color: \"#1D4ED8\"", QColor("#1D4ED8"), true},
        {"name: \"back\"; color: \"#FFFFFF\"", QColor("#FFFFFF"), true},
        {"name: \"no-such-icon\"; color: \"#E61E32\"", QColor("#E61E32"), false},
    };
    EXPECT_FALSE(AppIcon::known(QStringLiteral("no-such-icon")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        // In the premultiplied format, colour values are scaled by alpha: a red of 230 at alpha
        // 128 is stored as about 115. Converting first makes edge pixels comparable with the
        // requested colour.
        const QImage image = paint(QString::fromLatin1(c.props), false).convertToFormat(QImage::Format_ARGB32);
        const int drawn = opaquePixels(image);
        if (!c.drawn) {
            EXPECT_EQ(drawn, 0);
            continue;
        }
        // 48 * 48 / 20 is 115 pixels, about 5% of the area: enough to rule out a stray dot, low
        // enough for thin outlines.
        EXPECT_GT(drawn, 48 * 48 / 20);
        // Edges are partly transparent; wherever there is coverage the colour is the one given.
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Undoing the alpha scaling loses precision as alpha falls. At alpha 64 one stored
                // step is worth about 4 colour levels, which matches the tolerance; fainter pixels
                // are left out.
                if (qAlpha(p) >= 64
                    && (std::abs(qRed(p) - c.color.red()) > 4 || std::abs(qGreen(p) - c.color.green()) > 4
                        || std::abs(qBlue(p) - c.color.blue()) > 4)) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(AppIconTest, DirectionalIconsTurnWithTheLayout)
{
    SKIP_WITHOUT_ICON_FILES();
    struct Case {
        const char* props;
        bool turns;
    };
    // The first row must flip with the layout, the second must not.
    const Case cases[] = {
        {"name: \"back\"", true},    {"name: \"chevron\"", true}, {"name: \"logout\"", true},
        {"name: \"search\"", false}, {"name: \"phone\"", false},  {"name: \"history\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.props);
        const QImage ltr = paint(QString::fromLatin1(c.props), false);
        const QImage rtl = paint(QString::fromLatin1(c.props), true);
        // A blank image equals its own mirror image, so without this check an icon that failed to
        // draw would pass.
        ASSERT_GT(opaquePixels(ltr), 0);
        // For a symmetric icon, flipped and unflipped look the same and neither branch below would
        // prove anything.
        ASSERT_NE(ltr, ltr.mirrored(true, false)) << "the case needs an icon that is not symmetric";
        if (c.turns) {
            EXPECT_TRUE(rtl == ltr.mirrored(true, false)) << "not the mirror image of the left-to-right one";
        } else {
            EXPECT_TRUE(rtl == ltr) << "differs from the left-to-right one";
        }
    }
    // `mirrored` flips any icon, whatever the layout.
    EXPECT_TRUE(paint(QStringLiteral("name: \"search\"; mirrored: true"), false)
                == paint(QStringLiteral("name: \"search\""), false).mirrored(true, false));
}

// Icon names the views spell out: `name:` of an AppIcon, and every `iconName:` or
// `icon:` (components and chip options that pass a name on to an AppIcon).
QSet<QString> iconNamesInQml(const QString& text)
{
    static const QRegularExpression literal(QStringLiteral("\"([^\"]*)\""));
    // The value runs to the end of the line or to the first semicolon, comma or closing brace. It
    // is captured as a whole expression, so both sides of a conditional are searched for names.
    static const QRegularExpression iconKey(QStringLiteral("\\b(?:iconName|icon)\\s*:\\s*([^\\n;,}]*)"));
    static const QRegularExpression appIcon(QStringLiteral("\\bAppIcon\\s*\\{"));
    static const QRegularExpression nameKey(QStringLiteral("\\bname\\s*:\\s*([^\\n;,}]*)"));
    QSet<QString> out;
    auto literalsOf = [&](const QString& expression) {
        for (const auto& m : literal.globalMatch(expression)) {
            // An empty literal means no icon: in cond ? "" : "x-two" only x-two is kept.
            if (!m.captured(1).isEmpty()) {
                out.insert(m.captured(1));
            }
        }
    };
    for (const auto& m : iconKey.globalMatch(text)) {
        literalsOf(m.captured(1));
    }
    for (const auto& m : appIcon.globalMatch(text)) {
        // The AppIcon's own braces, without its nested objects.
        QString own;
        int depth = 0;
        // The match ends just after the opening brace, so starting one character back lets that
        // brace raise depth to 1 before anything else is read.
        for (qsizetype i = m.capturedEnd() - 1; i < text.size(); ++i) {
            const QChar ch = text[i];
            depth += ch == QLatin1Char('{') ? 1 : ch == QLatin1Char('}') ? -1 : 0;
            if (depth == 0) break;
            // Only text at depth 1 is kept. In AppIcon { name: "x"; Item { name: "y" } } the inner
            // name is read at depth 2 and dropped, so only x is found.
            if (depth == 1) own += ch;
        }
        for (const auto& n : nameKey.globalMatch(own)) {
            literalsOf(n.captured(1));
        }
    }
    return out;
}

TEST_F(AppIconTest, EveryIconNameInTheViewsIsKnown)
{
    // The scan itself finds names, known or not.
    EXPECT_EQ(iconNamesInQml("AppIcon { name: \"x-one\"; color: \"red\" }\n"
                             "AppButton { iconName: cond ? \"\" : \"x-two\" }\n"
                             "ChoiceChipBar { options: [{ value: 1, label: \"L\", icon: \"x-three\" }] }\n"
                             "Item { name: \"not-an-icon\" }"),
              (QSet<QString>{"x-one", "x-two", "x-three"}));

    // This needs only the QML sources and the list of known names, not the icon files, so it is
    // not skipped when those are missing.
    QDirIterator files(QDir(sourceDir()).filePath(QStringLiteral("app")), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int scanned = 0;
    QSet<QString> seen;
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        ++scanned;
        for (const QString& name : iconNamesInQml(QString::fromUtf8(f.readAll()))) {
            seen.insert(name);
            EXPECT_TRUE(AppIcon::known(name)) << '"' << name.toStdString() << "\" in " << f.fileName().toStdString();
        }
    }
    // A wrong source folder yields no files and the loop would pass without checking anything; the
    // two minimums rule that out.
    EXPECT_GT(scanned, 20) << "no QML sources under " << sourceDir().toStdString();
    EXPECT_GT(seen.size(), 10);
}

}  // namespace
