/*
 * Folds spelling variants of Arabic text into one form, unifying digits and case first and then
 * dropping marks, merging whitespace and replacing letters in a single pass, so that two texts can
 * be compared by that form.
 */
#include "app/frame/name_rules.h"

#include "app/frame/gym_context.h"

namespace korvane::frame {

QString normalizeArabicText(const QString& text)
{
    const QString lowered = toWesternDigits(text).toLower();
    QString out;
    out.reserve(lowered.size());
    bool inSpace = false;
    for (QChar c : lowered) {
        const char16_t u = c.unicode();
        // Skipping leaves inSpace alone, so a mark between two spaces still yields one space.
        if ((u >= 0x064B && u <= 0x0652) || u == 0x0640) {
            continue;  // diacritics and tatweel
        }
        if (c.isSpace()) {
            if (!inSpace) {
                out += QLatin1Char(' ');
            }
            inSpace = true;
            continue;
        }
        inSpace = false;
        switch (u) {
        case 0x0623:
        case 0x0625:
        case 0x0622:
        case 0x0671:
            out += QChar(0x0627);
            break;
        case 0x0629:
            out += QChar(0x0647);
            break;
        case 0x0649:
            out += QChar(0x064A);
            break;
        default:
            out += c;
        }
    }
    return out.trimmed();
}

bool sameNormalizedText(const QString& a, const QString& b)
{
    const QString na = normalizeArabicText(a);
    // Blank texts, or texts of marks alone, never match, not even each other.
    return !na.isEmpty() && na == normalizeArabicText(b);
}

}  // namespace korvane::frame
