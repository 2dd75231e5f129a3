#pragma once
// A result kept as the bytes SQLite stores: every cell's text (numbers written out, as
// SQLite writes them) or NULL. Capturing it on the database worker is little more than a
// copy of each cell; decoding it into rows can then happen anywhere, in parallel, off both
// the worker and the UI thread. Rows live in blocks of ordinary small allocations, which
// the allocator reuses from one large read to the next.
#include "app/database/date_time.h"
#include "app/database/row_reader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace korvane::db {

class RawRows {
public:
    static constexpr qsizetype kBlockRows = 256;

    // Copies every column of the reader's current row. All rows have the first row's width.
    void append(const RowReader& r);
    // Forgets the rows but keeps the memory, for the next read of the same kind.
    void clear();

    qsizetype size() const { return rows_; }
    bool isEmpty() const { return rows_ == 0; }
    int columns() const { return columns_; }

    bool isNull(qsizetype row, int column) const { return cell(row, column).size < 0; }
    // The cell's UTF-8 bytes; empty for NULL. Valid as long as this object.
    QByteArrayView bytes(qsizetype row, int column) const
    {
        const Cell& c = cell(row, column);
        if (c.size <= 0) {
            return {};
        }
        return QByteArrayView(blocks_[std::size_t(row / kBlockRows)].bytes.data() + c.begin, c.size);
    }
    // NULL is the empty text.
    QString text(qsizetype row, int column) const { return QString::fromUtf8(bytes(row, column)); }
    std::optional<QString> optionalText(qsizetype row, int column) const;
    // The cell's decimal text; NULL and anything else not a whole number read as 0.
    qint64 integer(qsizetype row, int column) const;
    // An instant in either stored form. Throws DbError for NULL or a text that does not parse.
    DateTime instant(qsizetype row, int column) const;

private:
    struct Cell {
        qint32 begin = 0;
        qint32 size = -1;  // -1: NULL
    };
    struct Block {
        std::vector<char> bytes;  // grown by doubling, kept across clear()
        qsizetype used = 0;
        std::vector<Cell> cells;
    };
    const Cell& cell(qsizetype row, int column) const
    {
        return blocks_[std::size_t(row / kBlockRows)].cells[std::size_t((row % kBlockRows) * columns_ + column)];
    }

    std::vector<Block> blocks_;
    std::size_t usedBlocks_ = 0;
    qsizetype rows_ = 0;
    int columns_ = 0;
};

// An instant read from its stored text's UTF-8 bytes.
DateTime instantFromUtf8(QByteArrayView text);

}  // namespace korvane::db
