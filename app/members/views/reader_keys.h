#pragma once
// A barcode reader types a card by key position: under another keyboard layout the same
// keys give that layout's characters ("6f1d" arrives as "6ب1ي" with the Arabic layout).
#include <QString>
#include <QStringList>

namespace korvane::membersviews {

// The codes to look a scan up by, in order: the text as typed, then the text read back as
// the keys a US layout has at those positions, for each layout a desk may have active
// (Arabic 101, French AZERTY). Each reading is listed only when it differs from those
// before it.
QStringList readerCodeCandidates(const QString& typed);

}  // namespace korvane::membersviews
