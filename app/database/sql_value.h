#pragma once
// Cells as the database hands them over, and result rows keyed by column label.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>

namespace korvane::db {

// NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

inline bool isNull(const SqlValue& v)
{
    return std::holds_alternative<std::monostate>(v);
}

// One result row: the statement's column labels (shared by all rows of a result) and
// the cells. A label that the row does not hold reads as NULL.
class ResultRow {
public:
    ResultRow() = default;
    ResultRow(std::shared_ptr<const QStringList> labels, QList<SqlValue> values)
        : labels_(std::move(labels)), values_(std::move(values))
    {
    }

    // The cell under `label`, or nullptr when the row has no such label.
    const SqlValue* find(QStringView label) const
    {
        if (!labels_) {
            return nullptr;
        }
        for (qsizetype i = 0; i < labels_->size(); ++i) {
            if ((*labels_)[i] == label) {
                return &values_[i];
            }
        }
        return nullptr;
    }
    SqlValue value(QStringView label) const
    {
        const SqlValue* v = find(label);
        return v ? *v : SqlValue{};
    }
    const QStringList& labels() const
    {
        static const QStringList none;
        return labels_ ? *labels_ : none;
    }
    const QList<SqlValue>& values() const { return values_; }
    const SqlValue& at(qsizetype i) const { return values_[i]; }
    qsizetype size() const { return values_.size(); }

private:
    std::shared_ptr<const QStringList> labels_;
    QList<SqlValue> values_;
};

}  // namespace korvane::db
