/*
 * Turns cash book data into the display-ready values that QML reads. The functions keep no state:
 * each takes the data, the currency, the gym context and the language, and returns a struct whose
 * toMap() gives the keys QML looks up. Names of staff come through a function passed in by the
 * caller, so entries and the staff breakdown name the same person alike. The cash count compares
 * the typed amount with the book's total and picks a text and a colour role from the difference.
 */
#include "app/accounts/views/cash_book_views.h"

#include "app/accounts/views/cash_book_texts.h"
#include "app/frame/app_localizations.h"

namespace korvane::accounts {

namespace {

constexpr int kRefShown = 8;

// An empty result means no special colour, the same as the empty colour that the other lines set
// directly.
QString roleIf(bool on, const char* role)
{
    return on ? QString::fromLatin1(role) : QString();
}

}  // namespace

// Accepts null lookups, as they may not have loaded yet. Both then and for an id missing from the
// map, the result is the prefix with the id, for instance "User 7", so the name is never blank for
// lack of a lookup.
QString cashBookUserName(qint64 userId, const ReportLookups* lookups, const frame::GymContext& ctx, bool english)
{
    if (lookups) {
        const auto it = lookups->userNames.constFind(userId);
        if (it != lookups->userNames.cend()) return *it;
    }
    return cashtx::userPrefix.pick(english) + ctx.localizeDigits(QString::number(userId));
}

QVariantMap CashBookEntryView::toMap() const
{
    return {{QStringLiteral("icon"), icon},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("negative"), negative}};
}

CashBookEntryView cashBookEntryView(const server::CashBookEntry& entry, const QString& currency,
                                    const CashBookUserName& userName, const frame::GymContext& ctx, bool english)
{
    CashBookEntryView v;
    // There is no default case, so a compiler can warn when a new type is added. Without a case of
    // its own such an entry would have neither icon nor title.
    switch (entry.type) {
    case server::CashBookType::subscription:
        v.icon = QStringLiteral("membership");
        v.title = cashtx::typeSubscription.pick(english);
        break;
    case server::CashBookType::dailyEntry:
        v.icon = QStringLiteral("walk");
        v.title = cashtx::typeDailyEntry.pick(english);
        break;
    case server::CashBookType::reversal:
        v.icon = QStringLiteral("undo");
        v.title = cashtx::typeReversal.pick(english);
        break;
    case server::CashBookType::expense:
        v.icon = QStringLiteral("receipt");
        v.title = cashtx::typeExpense.pick(english);
        break;
    case server::CashBookType::unknown:
        v.icon = QStringLiteral("payments");
        v.title = cashtx::typeOther.pick(english);
        break;
    }
    // The order is time, person, reference, joined by middle dots. A missing or empty reference
    // adds no part, so no dot is left hanging at the end.
    QStringList parts{ctx.formatTime(entry.time), userName(entry.performedBy)};
    if (entry.ref && !entry.ref->isEmpty()) {
        // The reference is cut before it is isolated, so the cut can't remove the closing mark.
        // Isolation keeps its Latin letters and digits from being reordered inside Arabic text. A
        // reference "a1b2c3d4e5" is shown as "a1b2c3d4".
        parts << cashtx::refPrefix.pick(english) + frame::bidiIsolate(entry.ref->left(kRefShown));
    }
    v.subtitle = parts.join(QStringLiteral(" · "));
    v.amount = ctx.formatMoney(entry.amount, currency);
    // Follows the sign of the amount and not the type, so a reversal is marked negative only if
    // its amount is.
    v.negative = entry.amount < 0;
    return v;
}

QVariantMap CashCountLine::toMap() const
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("color"), color}};
}

QVariantMap CashCountStatus::toMap() const
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}, {QStringLiteral("color"), color}};
}

// The order of the checks matters: too large, then unreadable, then equal, short or over. The
// difference is counted minus total, so with a total of 500 a count of 480 gives -20, "Short by"
// 20 in the danger colour, and a count of 530 gives 30, "Over by" 30 in the warning colour.
CashCountStatus cashCountStatus(const QString& countedText, qint64 total, const QString& currency,
                                const frame::GymContext& ctx, bool english)
{
    // A figure past the largest amount is not compared: the line names the largest.
    if (frame::groupedAmountAboveLargest(countedText, currency)) {
        return {.icon = QStringLiteral("error-circle"),
                .text = frame::largestAmountMessage(ctx, currency, english),
                .color = QStringLiteral("danger")};
    }
    // Holds no value when the text isn't an amount, which leads to the prompt below and not to a
    // comparison with zero.
    const std::optional<qint64> counted = frame::parseGroupedAmount(countedText, currency);
    qint64 difference = 0;
    // The server's total is only read, not bounded: a difference past 64 bits (a total
    // near the most negative integer) has no figure to show either.
    if (!counted || __builtin_sub_overflow(*counted, total, &difference)) {
        return {.icon = QStringLiteral("info"),
                .text = cashtx::countPrompt.pick(english),
                .color = QStringLiteral("muted")};
    }
    if (difference == 0) {
        return {.icon = QStringLiteral("check-circle"),
                .text = cashtx::countMatches.pick(english),
                .color = QStringLiteral("success")};
    }
    if (difference < 0) {
        return {.icon = QStringLiteral("error-circle"),
                .text = cashtx::shortBy.pick(english) + ctx.formatMoney(-difference, currency),
                .color = QStringLiteral("danger")};
    }
    return {.icon = QStringLiteral("error-circle"),
            .text = cashtx::overBy.pick(english) + ctx.formatMoney(difference, currency),
            .color = QStringLiteral("warning")};
}

QVariantMap CashCountView::toMap() const
{
    QVariantList head;
    for (const CashCountLine& l : movements) head.append(l.toMap());
    QVariantList byStaff;
    for (const CashCountLine& l : staff) byStaff.append(l.toMap());
    return {{QStringLiteral("movements"), head}, {QStringLiteral("dayTotal"), dayTotal.toMap()},
            {QStringLiteral("staff"), byStaff},  {QStringLiteral("expected"), expected.toMap()},
            {QStringLiteral("symbol"), symbol},  {QStringLiteral("status"), status.toMap()}};
}

CashCountView cashCountView(const server::CashBook& book, const QString& currency, const CashBookUserName& userName,
                            const QString& countedText, const frame::GymContext& ctx, bool english)
{
    CashCountView v;
    // Without expenses the received sum would only repeat the day total, so both movement lines
    // are left out.
    if (book.expenses && *book.expenses > 0) {
        // When the book has no income figure it is worked back from the total, which is already
        // net of expenses: a total of 300 with expenses of 200 gives 500 received. The expenses
        // are stored as a positive number and negated only for display.
        const qint64 received = book.income.value_or(book.total + *book.expenses);
        v.movements = {
            {.label = cashtx::received.pick(english), .value = ctx.formatMoney(received, currency), .color = {}},
            {.label = cashtx::expenses.pick(english),
             .value = ctx.formatMoney(-*book.expenses, currency),
             .color = QStringLiteral("danger")}};
    }
    v.dayTotal = {.label = cashtx::dayTotal.pick(english),
                  .value = ctx.formatMoney(book.total, currency),
                  .color = roleIf(book.total < 0, "danger")};
    // The breakdown appears only from two users upwards; otherwise the list stays empty.
    if (book.byUser.size() > 1) {
        // Explicit iterators are used because the key is needed as well as the amount. The keys
        // are user ids as text, and one that isn't a number is looked up as id 0, so its amount
        // still gets a line.
        for (auto it = book.byUser.cbegin(); it != book.byUser.cend(); ++it) {
            bool ok = false;
            const qint64 id = it.key().toLongLong(&ok);
            v.staff.append(
                {.label = userName(ok ? id : 0), .value = ctx.formatMoney(it.value(), currency), .color = {}});
        }
    }
    v.expected = {
        .label = cashtx::expectedInBox.pick(english), .value = ctx.formatMoney(book.total, currency), .color = {}};
    v.symbol = frame::currencySymbolFor(frame::currencyInfoOf(currency),
                                        english ? QStringLiteral("en") : QStringLiteral("ar"));
    // Must be given the same total as the expected line above, or the difference shown wouldn't
    // match the figure on the screen.
    v.status = cashCountStatus(countedText, book.total, currency, ctx, english);
    return v;
}

// The range starts on 1 January three years back, so its length varies with the date: for a today
// of 10 June 2025 it runs from 1 January 2022 to that same day. The selected day is passed on as
// it is, without being clamped to the range.
CashBookDayPick cashBookDayPick(const QDate& today, const QDate& selected)
{
    return {.first = QDate(today.year() - 3, 1, 1), .initial = selected, .last = today};
}

}  // namespace korvane::accounts
