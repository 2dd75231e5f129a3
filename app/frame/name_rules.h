#pragma once
// The comparison form of names: common spelling variants of Arabic names compare equal.
#include <QString>

namespace korvane::frame {

QString normalizeArabicText(const QString& text);
// Equal normal forms that are not empty.
bool sameNormalizedText(const QString& a, const QString& b);

}  // namespace korvane::frame
