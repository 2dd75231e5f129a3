// The font and direction checks on their own: which texts they flag and which they let
// pass, and a small window of text items.
#include "tests/screens/text_check.h"
#include "app/frame/views/theme.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

using namespace korvane;

namespace {

// Left-to-right isolate, its closing mark and the right-to-left mark, spelled as code points
// because they are invisible in a source text.
const QString lri = QString(QChar(0x2066));
const QString pdi = QString(QChar(0x2069));
const QString rlm = QString(QChar(0x200F));

// `what` is printed when a case fails; `flagged` says whether bidiProblem must return a reason.
struct BidiCase {
    const char* what;
    QString text;
    bool flagged;
};

}  // namespace

TEST(TextCheckTest, BidiFlagsRunsThatTurnAroundAndLinesThatStartInLatin)
{
    // The separator decides the number cases. After an Arabic letter digits are treated as Arabic
    // numbers, and the bidi algorithm joins two of those across a single comma or colon but not
    // across a hyphen. So 310,000 stays one number, while 2026-10 falls into two that are placed
    // from right to left. A # or + in front of a run has no direction of its own there and takes
    // the paragraph's, which puts it at the run's right end.
    const BidiCase cases[] = {
        {"digits joined by a hyphen turn around", QStringLiteral("نسخة الشروط 2026-10"), true},
        {"Arabic-Indic digits too", QStringLiteral("نسخة الشروط ٢٠٢٦-١٠"), true},
        {"isolated, they keep their order", QStringLiteral("نسخة الشروط ") + lri + QStringLiteral("٢٠٢٦-١٠") + pdi,
         false},
        {"a Latin word first lays the line out left to right",
         QStringLiteral("PNG أو JPG أو WebP حتى 2 ميغابايت."), true},
        {"an isolated Latin word first does not", lri + QStringLiteral("PNG") + pdi + QStringLiteral(" أو JPG"), false},
        {"a right-to-left mark first does not", rlm + QStringLiteral("PNG أو JPG أو WebP حتى 2 ميغابايت."), false},
        {"a Latin name inside an Arabic sentence reads as written", QStringLiteral("أضف Hala Mansour إلى الخطة"),
         false},
        {"a hash before Latin letters moves to their end", QStringLiteral("أدخل رمزاً مثل #RRGGBB"), true},
        {"isolated, it stays", QStringLiteral("أدخل رمزاً مثل ") + lri + QStringLiteral("#RRGGBB") + pdi, false},
        {"a plus sign before digits moves to their end", QStringLiteral("الرمز +963 هنا"), true},
        {"numbers apart by spaces follow the sentence", QStringLiteral("أُرسلت 18 ديسمبر 2026 02:02"), false},
        {"grouped by commas they do not", QStringLiteral("المبلغ 310,000 ل.س"), false},
        {"texts without Arabic words are not checked", QStringLiteral("2026-10 #RRGGBB"), false},
        {"Arabic words only inside isolates are not checked", lri + QStringLiteral("هلا") + pdi + QStringLiteral(" (101)"),
         false},
    };
    for (const BidiCase& c : cases) {
        const QString problem = test::bidiProblem(c.text);
        // Only whether there is a reason is compared, not its wording, which is printed to help
        // with a failure.
        EXPECT_EQ(!problem.isEmpty(), c.flagged) << c.what << ": " << qPrintable(problem);
    }
}

// A window of texts: one in the theme's style, one bolded by hand, one in a family of its own.
TEST(TextCheckTest, FontsOtherThanTheThemesAreFlagged)
{
    // Without the fonts there is nothing to compare with, so the test is skipped and not failed.
    if (!frame::loadAppFonts(qEnvironmentVariable("KORVANE_SOURCE_DIR"))) {
        GTEST_SKIP() << "the app's fonts are not fetched";
    }
    // The first argument picks the Arabic or the English styles. The colours play no part here,
    // since the checks read fonts alone.
    const frame::AppTextStyles arabic = frame::AppTextStyles::build(true, Qt::black, Qt::black);
    const frame::AppTextStyles english = frame::AppTextStyles::build(false, Qt::black, Qt::black);

    // Latin words and digits in an Arabic style are drawn by its Arabic face at both weights.
    for (const frame::TextStyle& style : {arabic.body, arabic.title, arabic.label.atWeight(700)}) {
        // The text is checked as five pieces: هلا, Hala, Mansour, 310 and 000. In an Arabic style
        // the first family is the Arabic face, so all five must be drawn in it.
        EXPECT_EQ(test::fontProblem(style.font, QStringLiteral("هلا Hala Mansour 310,000"), true), QString())
            << qPrintable(style.font.families().join(','));
    }
    // Arabic names in an English style are drawn by the Arabic face.
    EXPECT_EQ(test::fontProblem(english.body.font, QStringLiteral("Member هلا منصور"), false), QString());

    // setBold() changes the weight but keeps the family name of the old weight. fontProblem looks
    // the family up at the new weight and finds another name; atWeight(700) below passes because
    // its family and weight agree.
    QFont bolded = arabic.subtitle.font;
    bolded.setBold(true);
    EXPECT_NE(test::fontProblem(bolded, QStringLiteral("عنوان"), true), QString());
    EXPECT_EQ(test::fontProblem(arabic.subtitle.atWeight(700).font, QStringLiteral("عنوان"), true), QString());
    // Refused by family name before any layout, so the result does not depend on this font being
    // installed.
    QFont system;
    system.setFamily(QStringLiteral("DejaVu Sans"));
    EXPECT_NE(test::fontProblem(system, QStringLiteral("Title"), false), QString());
    // The language flag, not the text's script, decides the first family: the English style is
    // right for "Title" until the window is Arabic.
    EXPECT_NE(test::fontProblem(english.body.font, QStringLiteral("Title"), true), QString());
}

TEST(TextCheckTest, WalksTheVisibleTextItems)
{
    if (!frame::loadAppFonts(qEnvironmentVariable("KORVANE_SOURCE_DIR"))) {
        GTEST_SKIP() << "the app's fonts are not fetched";
    }
    // Declared before the component and the object so that it is destroyed after both.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // "own" breaks the font rule and "backwards" starts with a Latin word. "hidden" has the same
    // wrong font as "own" but must not be reported.
    component.setData(R"(
import QtQuick
Item {
    width: 400; height: 300
    property font themed
    Text { objectName: "themed"; font: parent.themed; text: "هلا" }
    Text { objectName: "own"; y: 40; font.family: "DejaVu Sans"; text: "هلا" }
    Text { objectName: "hidden"; y: 80; visible: false; font.family: "DejaVu Sans"; text: "هلا" }
    Text { objectName: "backwards"; y: 120; font: parent.themed; text: "Monthly · سعر الخطة" }
}
)",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << qPrintable(component.errorString());
    // Set after creation; the two items bound to parent.themed take the font over through their
    // bindings.
    object->setProperty("themed", frame::AppTextStyles::build(true, Qt::black, Qt::black).body.font);
    // A borrowed pointer: `object` keeps ownership of the tree, which is checked without being put
    // in a window.
    auto* root = qobject_cast<QQuickItem*>(object.get());
    const QStringList failures = test::textFailures(root, true);
    // An assertion that stops the test, because the next lines index the list. They also rely on
    // tree order and on each line starting with the objectName.
    ASSERT_EQ(failures.size(), 2) << qPrintable(failures.join('\n'));
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("own "))) << qPrintable(failures[0]);
    EXPECT_TRUE(failures[1].startsWith(QStringLiteral("backwards "))) << qPrintable(failures[1]);
}
