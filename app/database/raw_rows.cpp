/*
 * Copies result rows cell by cell into fixed-size blocks and decodes the cells on demand. append
 * fills the newest block, and the getters find a cell again from its row and column numbers alone.
 * clear only resets the counts, so the next append takes over the old blocks with their memory.
 */
#include "app/database/raw_rows.h"

#include "app/database/db_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace korvane::db {

void RawRows::append(const RowReader& r)
{
    if (rows_ == 0) {
        columns_ = r.columnCount();
    }
    // Row 0 opens the first block and row 256 the second. A block left from before clear is taken
    // again, so its fill and its cells must be reset here.
    if (rows_ % kBlockRows == 0) {
        if (usedBlocks_ == blocks_.size()) {
            blocks_.emplace_back();
        }
        Block& fresh = blocks_[usedBlocks_++];
        fresh.used = 0;
        fresh.cells.clear();
        fresh.cells.reserve(std::size_t(kBlockRows * columns_));
    }
    Block& b = blocks_[usedBlocks_ - 1];
    for (int c = 0; c < columns_; ++c) {
        Cell cell;
        const QByteArrayView v = r.utf8(c);
        if (v.data()) {  // NULL has no text at all; an empty text has an empty one
            const qsizetype need = b.used + v.size();
            if (need > qsizetype(b.bytes.size())) {
                b.bytes.resize(std::max<std::size_t>({b.bytes.size() * 2, std::size_t(need), 16 * 1024}));
            }
            std::memcpy(b.bytes.data() + b.used, v.data(), std::size_t(v.size()));
            // An offset and not a pointer, because a later resize may move the block's bytes.
            cell.begin = qint32(b.used);
            cell.size = qint32(v.size());
            b.used = need;
        }
        b.cells.push_back(cell);
    }
    ++rows_;
}

void RawRows::clear()
{
    usedBlocks_ = 0;
    rows_ = 0;
    columns_ = 0;
}

std::optional<QString> RawRows::optionalText(qsizetype row, int column) const
{
    if (isNull(row, column)) {
        return std::nullopt;
    }
    return text(row, column);
}

// The whole text must be a number that fits: "12.5" stops at the point and an overflowing value
// sets ec, so both give 0.
qint64 RawRows::integer(qsizetype row, int column) const
{
    const QByteArrayView v = bytes(row, column);
    qint64 n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    return ec == std::errc() && end == v.data() + v.size() ? n : 0;
}

DateTime RawRows::instant(qsizetype row, int column) const
{
    if (isNull(row, column)) {
        throw DbError(DbError::Kind::NullValue, QStringLiteral("Null value in a NOT NULL instant"));
    }
    return instantFromUtf8(bytes(row, column));
}

DateTime instantFromUtf8(QByteArrayView text)
{
    // The stored forms are short ASCII texts: widen them on the stack.
    char16_t wide[40];
    // Up to 40 ASCII bytes need no heap string; longer or non-ASCII text goes to the same parser
    // through a QString.
    if (text.size() <= qsizetype(std::size(wide))) {
        bool ascii = true;
        for (qsizetype k = 0; k < text.size(); ++k) {
            const auto c = static_cast<unsigned char>(text[k]);
            ascii = ascii && c < 0x80;
            wide[k] = c;
        }
        if (ascii) {
            return DateTime::fromSqlText(QStringView(wide, text.size()));
        }
    }
    return DateTime::fromSqlText(QString::fromUtf8(text));
}

}  // namespace korvane::db
