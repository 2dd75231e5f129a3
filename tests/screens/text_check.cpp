/*
 * Walks the item tree of a rendered window and reports texts whose font or reading order differs
 * from what the theme and the language call for. textFailures hands each shown text to fontProblem
 * and then, for an Arabic window, to bidiProblem, and the first non-empty answer becomes that
 * item's line. Past their early exits, both checks lay the text out again in a QTextLayout of
 * their own and read its glyph runs, so they judge Qt's shaping and not pixels. An empty string
 * means "no problem" throughout.
 */
#include "tests/screens/text_check.h"

#include "app/frame/views/theme.h"
#include "app/root/screens/scene_renderer.h"

#include <QGlyphRun>
#include <QQuickItem>
#include <QRawFont>
#include <QTextDocument>
#include <QTextLayout>


#include <optional>

namespace korvane::test {

namespace {

// The first block is narrowed by isLetter(), so Arabic-Indic digits and the Arabic comma do not
// count, while the other three ranges are taken whole. A text whose only Arabic characters are
// digits is therefore left alone by bidiProblem.
bool isArabicLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF && c.isLetter()) || (u >= 0x0750 && u <= 0x077F) ||
           (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

// Letters and digits of the Arabic script (the Arabic face draws them in every language).
bool isArabicScript(QChar c)
{
    // Digits count here, unlike in isArabicLetter: ٢ has to be drawn in the Arabic face too.
    // fontProblem asks only about characters that are letters or numbers, so punctuation of the
    // block does not reach this test.
    const char16_t u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0xFB50 && u <= 0xFDFF) ||
           (u >= 0xFE70 && u <= 0xFEFF);
}

bool opensIsolate(QChar c)
{
    // U+2066 to U+2068 are the left-to-right, right-to-left and first-strong isolates; one closing
    // mark, U+2069, ends whichever was opened last.
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2068;
}

bool closesIsolate(QChar c)
{
    return c.unicode() == 0x2069;
}

// The text and its isolate depth at each position (0: outside every isolate).
QList<int> isolateDepths(const QString& text)
{
    // The depth rises before an opening mark is recorded and falls after a closing one, so both
    // marks count as inside: a, LRI, b, PDI, c gives 0, 1, 1, 1, 0. A closing mark without an
    // opening one leaves the depth at 0.
    QList<int> depth(text.size());
    int d = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (opensIsolate(text[i])) ++d;
        depth[i] = d;
        if (closesIsolate(text[i]) && d > 0) --d;
    }
    return depth;
}

QString shortened(const QString& text)
{
    // simplified() folds line breaks into spaces, which keeps a failure on one line; a cut text is
    // 57 characters and three dots, 60 in all.
    QString t = text.simplified();
    return t.size() > 60 ? t.left(57) + QStringLiteral("...") : t;
}

}  // namespace

QString fontProblem(const QFont& font, const QString& text, bool arabic)
{
    using frame::registeredFamily;
    const int weight = font.weight();
    const QString first = font.families().value(0, font.family());
    const QString arabicFace = registeredFamily(QStringLiteral("Almarai"), weight);
    // An English text may use either of two families. The lookup goes by the font's own weight, so
    // a font made bold while still naming the family of its former weight fails here.
    if (arabic ? first != arabicFace
               : first != registeredFamily(QStringLiteral("DMSans"), weight) &&
                     first != registeredFamily(QStringLiteral("Geist"), weight)) {
        return QStringLiteral("family \"%1\" at weight %2 is not the theme's").arg(first).arg(weight);
    }
    // textFailures passes an empty text for a masked field, which still gets the family check
    // above. Rich text stops here because a plain QTextLayout would shape its tags as if they were
    // words.
    if (text.isEmpty() || Qt::mightBeRichText(text)) return {};

    // Each word of letters and digits, with the face it must be drawn in.
    const QString shown = text.left(2000);
    // Only the first 2000 characters are shaped, and the indexes below refer to that shortened
    // text.
    QTextLayout layout(shown, font);
    layout.beginLayout();
    // createLine() returns an invalid line once the whole text is placed, which ends the loop.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(100000);
    }
    layout.endLayout();
    qsizetype i = 0;
    while (i < shown.size()) {
        if (!shown[i].isLetterOrNumber()) {
            ++i;
            continue;
        }
        // A word also ends where the script changes: "Hala٢" is checked as "Hala" and "٢", each
        // against its own face. The character at i always matches its own script, so end moves
        // past i and the loop advances.
        const bool arabicWord = isArabicScript(shown[i]);
        qsizetype end = i;
        while (end < shown.size() && shown[end].isLetterOrNumber() && isArabicScript(shown[end]) == arabicWord) ++end;
        const QString expected = arabicWord ? arabicFace : first;
        // Qt splits glyph runs by font, so a letter the wanted face lacks shows up as a run with
        // the fallback font's name.
        for (const QGlyphRun& run : layout.glyphRuns(int(i), int(end - i))) {
            const QString drawn = run.rawFont().familyName();
            if (drawn != expected) {
                return QStringLiteral("\"%1\" is drawn in \"%2\", not \"%3\"").arg(shown.mid(i, end - i), drawn, expected);
            }
        }
        i = end;
    }
    return {};
}

QString bidiProblem(const QString& text)
{
    // An isolate is laid out apart from its surroundings, so an Arabic name inside one does not
    // make the text an Arabic sentence.
    const QList<int> depth = isolateDepths(text);
    bool hasArabic = false;
    for (qsizetype i = 0; i < text.size() && !hasArabic; ++i) {
        hasArabic = depth[i] == 0 && isArabicLetter(text[i]);
    }
    if (!hasArabic) return {};

    const auto direction = [&](qsizetype i) { return text[i].direction(); };
    // Looks for the first character with a strong direction. Digits, spaces and signs are passed
    // over, so "18 ديسمبر" is accepted; a right-to-left mark has DirR and ends the search before
    // any Latin word after it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (depth[i] != 0 || opensIsolate(text[i])) continue;
        const QChar::Direction d = direction(i);
        if (d == QChar::DirL) {
            return QStringLiteral("starts with \"%1\": the line runs left to right").arg(text.mid(i, 12));
        }
        if (d == QChar::DirR || d == QChar::DirAL) break;
    }

    // Where the layout engine itself puts each character of the line, right to left.
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    // The whole text goes on one very wide line, because x positions can be compared only within a
    // line.
    layout.createLine().setLineWidth(1000000);
    layout.endLayout();
    const auto glyphX = [&](qsizetype k) -> std::optional<qreal> {
        const QList<QGlyphRun> runs = layout.glyphRuns(int(k), 1);
        if (runs.isEmpty() || runs.first().positions().isEmpty()) return std::nullopt;
        return runs.first().positions().first().x();
    };

    // DirEN is the class of 0-9, DirAN that of Arabic-Indic digits such as ٢.
    const auto latinOrNumber = [](QChar::Direction d) {
        return d == QChar::DirL || d == QChar::DirEN || d == QChar::DirAN;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        if (depth[i] != 0 || !latinOrNumber(direction(i))) {
            ++i;
            continue;
        }
        // The run goes on to its last Latin letter or figure before an Arabic letter or an
        // isolate. Figures alone are read one by one: numbers apart by spaces (a date and
        // its time) follow the sentence's order; a Latin phrase reads as one.
        qsizetype last = i;
        qsizetype j = i + 1;
        bool latin = direction(i) == QChar::DirL;
        for (; j < text.size(); ++j) {
            const QChar::Direction d = direction(j);
            if (depth[j] != 0 || opensIsolate(text[j]) || d == QChar::DirR || d == QChar::DirAL) break;
            // In "18 ديسمبر 2026 02:02" the space ends the run at 2026, and 02:02 becomes a run of
            // its own. In "Hala Mansour" a Latin letter came first, so the space is passed over
            // and the name stays one run.
            if (!latin && text[j].isSpace()) break;
            if (latinOrNumber(d)) last = j;
            latin = latin || d == QChar::DirL;
        }
        // A sign or mark written against it ("#RRGGBB", "+963", "50%") belongs to it.
        const auto sign = [&](qsizetype k) {
            const QChar::Direction d = direction(k);
            return depth[k] == 0 && (d == QChar::DirET || d == QChar::DirES || d == QChar::DirCS);
        };
        // Signs in front are taken whatever their kind, but behind the run only DirET ones such as
        // %, so a full stop or comma after a number stays with the sentence.
        qsizetype first = i;
        while (first > 0 && sign(first - 1)) --first;
        while (last + 1 < text.size() && direction(last + 1) == QChar::DirET && depth[last + 1] == 0) ++last;
        // Read as written: every visible character of the run stands right of the one before.
        std::optional<qreal> previous;
        // With "نسخة 2026-10" the layout puts 2026 rightmost and the hyphen to its left. The
        // hyphen's x is then smaller than that of the 6 before it, and the run is reported.
        for (qsizetype k = first; k <= last; ++k) {
            if (text[k].isSpace()) continue;
            const std::optional<qreal> x = glyphX(k);
            if (!x) continue;
            if (previous && *x <= *previous) {
                return QStringLiteral("\"%1\" does not read left to right as one piece")
                    .arg(text.mid(first, last - first + 1));
            }
            previous = x;
        }
        // Resuming at j misses nothing: no character between last and j is a Latin letter or a
        // figure.
        i = j;
    }
    return {};
}

QStringList textFailures(QQuickItem* root, bool arabic)
{
    QStringList failures;
    // The lambda gets itself as an argument in order to recurse. An item is checked before its
    // children, so failures come in tree order.
    const auto visit = [&](auto&& self, QQuickItem* item) -> void {
        // Returning here leaves out the children too: they fade with their parent although their
        // own opacity() may still be 1.
        if (!item->isVisible() || item->opacity() <= 0) return;
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput") ||
                            item->inherits("QQuickTextEdit");
        if (isText && !root::screens::shownRect(item).isEmpty()) {
            const bool masked = item->property("echoMode").toInt() == 2;  // a password shows dots
            // displayText is what an input field shows, mask characters included.
            const QString text = item->property(item->inherits("QQuickTextInput") ? "displayText" : "text").toString();
            if (!text.trimmed().isEmpty()) {
                const QString name = item->objectName().isEmpty() ? root::screens::qmlTypeName(item) : item->objectName();
                const QFont font = item->property("font").value<QFont>();
                QString problem = fontProblem(font, masked ? QString() : text, arabic);
                // The direction is looked at only when the font is right, so an item yields at
                // most one line.
                if (problem.isEmpty() && arabic && item->inherits("QQuickText")) problem = bidiProblem(text);
                if (!problem.isEmpty()) {
                    failures << QStringLiteral("%1 \"%2\": %3").arg(name, shortened(text), problem);
                }
            }
        }
        for (QQuickItem* child : item->childItems()) self(self, child);
    };
    visit(visit, root);
    return failures;
}

}  // namespace korvane::test
