#pragma once
// What the texts of a rendered window are drawn with and in which order: every text in
// the theme's families, one face per script and weight; in Arabic, every sentence read
// right to left with its Latin words and figures in their own order.
#include <QFont>
#include <QString>
#include <QStringList>

class QQuickItem;

namespace korvane::test {

// Why a text laid out with `font` is not drawn as the theme draws it, or empty: the first
// family must be the one the app's fonts register for the language's face at the font's
// weight, and every letter and digit must be drawn with it (Arabic letters in an English
// text with the Arabic face at that weight).
QString fontProblem(const QFont& font, const QString& text, bool arabic);

// Why `text`, shown as a right-to-left paragraph, does not read as written, or empty. A
// text with Arabic words outside isolates must start (outside isolates) with an Arabic
// word, or the whole line is laid out left to right; and every run of Latin words and
// figures in it must read left to right as one piece (a separator between two numbers, a
// bracket or sign at a Latin word's end would otherwise turn around).
QString bidiProblem(const QString& text);

// One line per visible text item under `root` with a font problem (and, in Arabic, a
// direction problem), naming the item and its text.
QStringList textFailures(QQuickItem* root, bool arabic);

}  // namespace korvane::test
