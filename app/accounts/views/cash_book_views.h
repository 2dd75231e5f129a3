#pragma once
// What the cash book shows, as plain values: an entry row, the staff names, the cash
// count panel and its status line, and the day picker's range. Colours are named by role
// ("", "muted", "success", "warning", "danger") and picked from the theme by the views.
#include "app/accounts/data/report_providers.h"
#include "app/frame/gym_context.h"
#include "app/server/report_models.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace korvane::accounts {

// The name of a user id, else "User " and the id in the gym's digits (also while the
// lookups are not loaded: null).
QString cashBookUserName(qint64 userId, const ReportLookups* lookups, const frame::GymContext& ctx, bool english);
using CashBookUserName = std::function<QString(qint64)>;

struct CashBookEntryView {
    QString icon;
    QString title;
    QString subtitle;
    QString amount;
    bool negative = false;  // icon, title and amount in the danger colour
    QVariantMap toMap() const;
};
CashBookEntryView cashBookEntryView(const server::CashBookEntry& entry, const QString& currency,
                                    const CashBookUserName& userName, const frame::GymContext& ctx, bool english);

struct CashCountLine {
    QString label;
    QString value;
    QString color;
    QVariantMap toMap() const;
};

// The status under the counted field: the neutral prompt, matches, short or over.
struct CashCountStatus {
    QString icon;
    QString text;
    QString color;
    QVariantMap toMap() const;
};
// The counted text is read like an amount field with group separators, in any digits.
CashCountStatus cashCountStatus(const QString& countedText, qint64 total, const QString& currency,
                                const frame::GymContext& ctx, bool english);

struct CashCountView {
    QList<CashCountLine> movements;  // Received and Expenses, when there were expenses
    CashCountLine dayTotal;
    QList<CashCountLine> staff;  // empty unless more than one staff member
    CashCountLine expected;
    QString symbol;  // the counted field's suffix
    CashCountStatus status;
    QVariantMap toMap() const;
};
CashCountView cashCountView(const server::CashBook& book, const QString& currency, const CashBookUserName& userName,
                            const QString& countedText, const frame::GymContext& ctx, bool english);

// The day picker: 1 January three years back up to today, opening on the selected day.
struct CashBookDayPick {
    QDate first;
    QDate initial;
    QDate last;
    bool operator==(const CashBookDayPick&) const = default;
};
CashBookDayPick cashBookDayPick(const QDate& today, const QDate& selected);

}  // namespace korvane::accounts
