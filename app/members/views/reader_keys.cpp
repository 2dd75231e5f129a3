#include "app/members/views/reader_keys.h"

#include <utility>

namespace korvane::membersviews {

namespace {

using KeyMap = QList<std::pair<QString, QChar>>;

// Arabic (101): what each key gives, to the US character of that key. The lam-alef keys
// give two letters on Windows and one presentation form under X11; both are listed.
// Only characters no US key gives: shifted keys that give ASCII differ between systems.
const KeyMap& arabicKeys()
{
    static const KeyMap keys = [] {
        KeyMap k;
        const auto add = [&k](std::initializer_list<char16_t> text, char key) {
            k.append({QString(reinterpret_cast<const QChar*>(std::data(text)), qsizetype(text.size())),
                      QChar::fromLatin1(key)});
        };
        // The lam-alef pairs first: they are read before their single letters.
        add({0x0644, 0x0627}, 'b');
        add({0x0644, 0x0625}, 'T');
        add({0x0644, 0x0623}, 'G');
        add({0x0644, 0x0622}, 'B');
        add({0xFEFB}, 'b');
        add({0xFEF9}, 'T');
        add({0xFEF7}, 'G');
        add({0xFEF5}, 'B');
        add({0x0630}, '`');
        add({0x0636}, 'q');
        add({0x0635}, 'w');
        add({0x062B}, 'e');
        add({0x0642}, 'r');
        add({0x0641}, 't');
        add({0x063A}, 'y');
        add({0x0639}, 'u');
        add({0x0647}, 'i');
        add({0x062E}, 'o');
        add({0x062D}, 'p');
        add({0x062C}, '[');
        add({0x062F}, ']');
        add({0x0634}, 'a');
        add({0x0633}, 's');
        add({0x064A}, 'd');
        add({0x0628}, 'f');
        add({0x0644}, 'g');
        add({0x0627}, 'h');
        add({0x062A}, 'j');
        add({0x0646}, 'k');
        add({0x0645}, 'l');
        add({0x0643}, ';');
        add({0x0637}, '\'');
        add({0x0626}, 'z');
        add({0x0621}, 'x');
        add({0x0624}, 'c');
        add({0x0631}, 'v');
        add({0x0649}, 'n');
        add({0x0629}, 'm');
        add({0x0648}, ',');
        add({0x0632}, '.');
        add({0x0638}, '/');
        // Shifted.
        add({0x0651}, '~');
        add({0x064E}, 'Q');
        add({0x064B}, 'W');
        add({0x064F}, 'E');
        add({0x064C}, 'R');
        add({0x0625}, 'Y');
        add({0x2018}, 'U');
        add({0x00F7}, 'I');
        add({0x00D7}, 'O');
        add({0x061B}, 'P');
        add({0x0650}, 'A');
        add({0x064D}, 'S');
        add({0x0623}, 'H');
        add({0x0640}, 'J');
        add({0x060C}, 'K');
        add({0x0652}, 'X');
        add({0x0622}, 'N');
        add({0x2019}, 'M');
        add({0x061F}, '?');
        return k;
    }();
    return keys;
}

// French AZERTY: the digit row without Shift, and the letters that sit elsewhere.
const KeyMap& azertyKeys()
{
    static const KeyMap keys = [] {
        KeyMap k;
        const auto add = [&k](char16_t ch, char key) { k.append({QString(QChar(ch)), QChar::fromLatin1(key)}); };
        add(u'&', '1');
        add(u'\u00E9', '2');
        add(u'"', '3');
        add(u'\'', '4');
        add(u'(', '5');
        add(u'-', '6');
        add(u'\u00E8', '7');
        add(u'_', '8');
        add(u'\u00E7', '9');
        add(u'\u00E0', '0');
        add(u')', '-');
        add(u'a', 'q');
        add(u'q', 'a');
        add(u'z', 'w');
        add(u'w', 'z');
        add(u'A', 'Q');
        add(u'Q', 'A');
        add(u'Z', 'W');
        add(u'W', 'Z');
        add(u'm', ';');
        add(u',', 'm');
        add(u';', ',');
        add(u':', '.');
        add(u'!', '/');
        add(u'\u00F9', '\'');
        return k;
    }();
    return keys;
}

// Every character the map knows becomes its key; the others stay.
QString readBack(const QString& typed, const KeyMap& keys)
{
    QString out;
    out.reserve(typed.size());
    for (qsizetype i = 0; i < typed.size();) {
        bool matched = false;
        for (const auto& [text, key] : keys) {
            if (QStringView(typed).sliced(i).startsWith(text)) {
                out.append(key);
                i += text.size();
                matched = true;
                break;
            }
        }
        if (!matched) out.append(typed.at(i++));
    }
    return out;
}

}  // namespace

QStringList readerCodeCandidates(const QString& typed)
{
    QStringList codes{typed};
    for (const KeyMap* keys : {&arabicKeys(), &azertyKeys()}) {
        const QString code = readBack(typed, *keys);
        if (!codes.contains(code)) codes.append(code);
    }
    return codes;
}

}  // namespace korvane::membersviews
