/*
 * Turns report data and load failures into the finished texts, icon names and colour roles that
 * the report pages and the Accounts screen show. Each builder takes its data, the gym context and
 * the language as arguments and returns a plain value, so no result depends on an earlier call.
 * The context formats money, dates and digits, while the `english` flag picks the wording. The
 * toMap methods then flatten those values into maps whose string keys form the contract with the
 * views, so a renamed key must change on both sides.
 */
#include "app/accounts/views/report_views.h"

#include "app/accounts/views/accounts_texts.h"
#include "app/database/date_time.h"
#include "app/frame/plural.h"
#include "app/server/api_error.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvane::accounts {

namespace tx = texts;

namespace {

QString languageOf(bool english)
{
    // Two languages only: whatever is not English takes the Arabic plural rules and localizations.
    return english ? QStringLiteral("en") : QStringLiteral("ar");
}

QString pluralText(qint64 n, const frame::PluralForms& forms, const frame::GymContext& ctx, bool english)
{
    // The form is chosen from the number itself, before any text exists. Digits are localized
    // last, over the whole sentence, so the inserted number and any digit written in the form come
    // out in the same script.
    QString text = frame::selectPluralForm(n, languageOf(english), forms);
    return ctx.localizeDigits(text.replace(QLatin1String("{n}"), QString::number(n)));
}

QVariantMap rowsOfTiles(const QList<QList<StatTileView>>& rows)
{
    QVariantList out;
    for (const auto& row : rows) {
        QVariantList tiles;
        for (const StatTileView& tile : row) tiles.append(tile.toMap());
        // The explicit QVariant keeps the row as one nested element. Appending the bare list would
        // pick the overload that joins lists, and the tiles of all rows would end up in one flat
        // list.
        out.append(QVariant(tiles));
    }
    return {{QStringLiteral("rows"), out}};
}

}  // namespace

QVariantMap ReportErrorView::toMap() const
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}};
}

ReportErrorView reportErrorView(const std::exception_ptr& failure, bool english)
{
    // Shared fallback for three cases: no failure given, an API error without a usable message,
    // and an exception of another type.
    const ReportErrorView other{QStringLiteral("error-circle"), tx::somethingWrong.pick(english)};
    if (!failure) return other;
    try {
        // An exception_ptr does not reveal its type, so it is thrown again here and sorted by the
        // catch clauses below.
        std::rethrow_exception(failure);
    } catch (const server::ApiException& e) {
        switch (e.code()) {
        case server::ApiErrorCode::forbidden:
            return {QStringLiteral("lock"), tx::ownerOnly.pick(english)};
        case server::ApiErrorCode::network:
        case server::ApiErrorCode::server:
            return {QStringLiteral("cloud-off"), tx::offlineNoCopy.pick(english)};
        // Other codes leave the switch and go on to the server's own message.
        default:
            break;
        }
        // Trimming only decides whether there is something to show. A message of spaces falls
        // through to the general text, and a real one is shown unchanged, whatever language
        // `english` asks for.
        if (e.message() && !e.message()->trimmed().isEmpty()) {
            return {QStringLiteral("error-circle"), *e.message()};
        }
        return other;
    } catch (...) {
        // Failures that are not API errors end here, so building the error panel does not throw
        // them on to the caller.
        return other;
    }
}

QVariantMap FreshnessView::toMap() const
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}, {QStringLiteral("color"), color}};
}

FreshnessView freshnessView(const QDateTime& at, bool fromCache, const QDateTime& now, const frame::GymContext& ctx,
                            bool english)
{
    const auto l10n = frame::lookupAppLocalizations(languageOf(english));
    // Both times are turned to UTC before the conversion, so a report time and a current time held
    // in different zones are still compared on one clock.
    const QString relative =
        ctx.relativeTimeText(db::DateTime::fromQDateTime(at.toUTC()), db::DateTime::fromQDateTime(now.toUTC()), *l10n);
    if (fromCache) {
        return {QStringLiteral("cloud-off"), tx::offlinePrefix.pick(english) + relative, QStringLiteral("warning")};
    }
    return {QStringLiteral("schedule"), tx::updatedPrefix.pick(english) + relative, QStringLiteral("muted")};
}

std::optional<QString> reportMemberRoute(const QString& memberId)
{
    // Anchored whole: "$" alone would let a trailing newline through.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9-]{1,64}")));
    // An empty id or one holding a slash gives no route. The row builders turn that into an empty
    // string, and the row then cannot be tapped.
    if (!plain.match(memberId).hasMatch()) return std::nullopt;
    return QStringLiteral("/members/") + memberId;
}

std::optional<qint64> expiringDaysLeft(const std::optional<server::ReportSubscription>& current, const QDateTime& now,
                                       const QTimeZone& gymZone)
{
    if (!current) return std::nullopt;
    // Calendar dates are compared, not elapsed hours. At 23:30 in the gym, a subscription ending
    // at 00:30 the next day has 1 day left although only an hour remains; one ending at 23:50 the
    // same evening has 0.
    const QDate today = now.toTimeZone(gymZone).date();
    const QDate last = current->endsAt.toTimeZone(gymZone).date();
    // A last day three days ago gives -3, which the clamp raises to 0, so callers never see a
    // negative count.
    return std::clamp<qint64>(today.daysTo(last), 0, 9999);
}

QString withinDaysText(qint64 days, const frame::GymContext& ctx, bool english)
{
    return pluralText(days,
                      {.one = tx::withinDaysOne.pick(english),
                       .two = tx::withinDaysTwo.pick(english),
                       .few = tx::withinDaysFew.pick(english),
                       .many = tx::withinDaysMany.pick(english),
                       .other = tx::withinDaysOther.pick(english)},
                      ctx, english);
}

QString noCheckinText(qint64 days, const frame::GymContext& ctx, bool english)
{
    return pluralText(days,
                      {.one = tx::noCheckinOne.pick(english),
                       .two = tx::noCheckinTwo.pick(english),
                       .few = tx::noCheckinFew.pick(english),
                       .many = tx::noCheckinMany.pick(english),
                       .other = tx::noCheckinOther.pick(english)},
                      ctx, english);
}

QString visitsAMonthText(qint64 visits, const frame::GymContext& ctx, bool english)
{
    // Arabic uses the same form for "many" and "other" here.
    return pluralText(visits,
                      {.one = tx::visitsOne.pick(english),
                       .two = tx::visitsTwo.pick(english),
                       .few = tx::visitsFew.pick(english),
                       .other = tx::visitsOther.pick(english)},
                      ctx, english);
}

QVariantMap ReportRowView::toMap() const
{
    // "tappable" is worked out from the route and not stored, so the two cannot disagree.
    return {{QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("detailIcon"), detailIcon},
            {QStringLiteral("detailColor"), detailColor},
            {QStringLiteral("trailing"), trailing},
            {QStringLiteral("trailingColor"), trailingColor},
            {QStringLiteral("avatarId"), avatarId},
            {QStringLiteral("avatarName"), avatarName},
            {QStringLiteral("route"), route},
            {QStringLiteral("tappable"), !route.isEmpty()}};
}

ReportRowView reportMemberRow(const server::ReportMember& member, const QString& trailing, const QString& trailingColor,
                              const frame::GymContext& ctx, bool english)
{
    ReportRowView v;
    v.title = member.name;
    v.avatarId = member.id;
    v.avatarName = member.name;
    // Parts are collected first and joined afterwards, so a member without a number or a current
    // subscription leaves no stray separator; with neither, the subtitle is empty.
    QStringList parts;
    if (!member.membershipNumber.isEmpty()) {
        // The number is isolated so that its characters keep their own order inside a
        // right-to-left line.
        parts << tx::memberNumberPrefix.pick(english) + frame::bidiIsolate(ctx.localizeDigits(member.membershipNumber));
    }
    if (member.currentSubscription) {
        parts << tx::endsPrefix.pick(english) + ctx.formatShortDate(member.currentSubscription->endsAt);
    }
    v.subtitle = parts.join(QStringLiteral(" · "));
    v.trailing = trailing;
    v.trailingColor = trailingColor;
    v.route = reportMemberRoute(member.id).value_or(QString());
    return v;
}

// Leaves the avatar id and the route empty, so a guest row has the plain avatar and no tap action.
// The offer line is the same for every guest.
ReportRowView frequentGuestRow(const server::FrequentGuest& guest, const QString& currency,
                               const frame::GymContext& ctx, bool english)
{
    ReportRowView v;
    // A missing name and one made only of spaces are treated alike: both show the unnamed-guest
    // text.
    const QString name = guest.guestName.value_or(QString()).trimmed();
    v.title = name.isEmpty() ? tx::unnamedGuest.pick(english) : name;
    const auto l10n = frame::lookupAppLocalizations(languageOf(english));
    v.subtitle = frame::bidiIsolate(ctx.localizeDigits(guest.guestPhone)) + QStringLiteral(" · ")
                 + ctx.localizeDigits(l10n->visitsCount(guest.count)) + QStringLiteral(" · ")
                 + tx::paidPrefix.pick(english) + ctx.formatMoney(guest.totalPaid, currency);
    v.detail = tx::offerMembership.pick(english);
    v.detailIcon = QStringLiteral("card");
    v.detailColor = QStringLiteral("success");
    return v;
}

ReportRowView customPriceRow(const server::ReportSubscription& sub, const std::optional<QString>& memberName,
                             const ReportLookups* lookups, const QString& gymCurrency, const frame::GymContext& ctx,
                             bool english)
{
    ReportRowView v;
    // The fallback text also becomes the avatar's name below, so title and avatar always agree.
    v.title = memberName.value_or(tx::unknownMember.pick(english));
    v.avatarId = sub.memberId;
    v.avatarName = v.title;
    // The subscription's own currency wins, and the gym's stands in when it is absent or empty.
    // All three amounts of the row go through `money`, so they share one currency.
    const QString currency = sub.currency && !sub.currency->isEmpty() ? *sub.currency : gymCurrency;
    const auto money = [&](qint64 amount) { return ctx.formatMoney(amount, currency); };
    // The null check comes first because there are no lookups while they load. Testing with
    // contains, and not just reading the value, makes an unknown id show as prefix and number
    // where value() would give a blank name. The user below follows the same rule.
    const QString plan = lookups && lookups->planNames.contains(sub.planId)
                             ? lookups->planNames.value(sub.planId)
                             : tx::planPrefix.pick(english) + ctx.localizeDigits(QString::number(sub.planId));
    const QString user = lookups && lookups->userNames.contains(sub.performedBy)
                             ? lookups->userNames.value(sub.performedBy)
                             : tx::userPrefix.pick(english) + ctx.localizeDigits(QString::number(sub.performedBy));
    // Names are isolated: a Latin plan name first would lay the Arabic line out left to
    // right. The arrow points the way the line reads.
    v.subtitle = frame::nameIsolate(plan) + QStringLiteral(" · ") + tx::listPricePrefix.pick(english)
                 + money(sub.listPrice) + (english ? QStringLiteral(" → ") : QStringLiteral(" ← "))
                 + tx::paidPricePrefix.pick(english) + money(sub.pricePaid);
    v.detail = tx::byPrefix.pick(english) + frame::nameIsolate(user) + QStringLiteral(" · ")
               + ctx.formatShortDate(sub.startsAt);
    // Paid minus list: a list price of 5000 and 4000 paid gives -1000 in "danger", while 6000 paid
    // gives 1000 in "success". A difference of 0 also counts as "success".
    const qint64 difference = sub.pricePaid - sub.listPrice;
    v.trailing = money(difference);
    v.trailingColor = difference < 0 ? QStringLiteral("danger") : QStringLiteral("success");
    v.route = reportMemberRoute(sub.memberId).value_or(QString());
    return v;
}

bool summaryIsEmpty(const server::ReportSummary& s)
{
    // Each figure is tested for exactly 0, so a negative revenue total still counts as content.
    // The net result and the gender figures play no part.
    return s.revenue.total == 0 && s.expensesTotal == 0 && s.activeMembers == 0 && s.newMembers == 0 && s.checkins == 0
           && s.dailyEntriesCount == 0;
}

QVariantMap StatTileView::toMap() const
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("color"), color},
            {QStringLiteral("emphasised"), emphasised}};
}

QVariantMap ProfitCardView::toMap() const
{
    // The headline sits beside the "rows" key, not among the tiles, so the views can lay it out
    // separately.
    QVariantMap out = rowsOfTiles(rows);
    out.insert(QStringLiteral("headline"), headline.toMap());
    return out;
}

ProfitCardView profitCardView(const server::ReportSummary& s, const QString& currency, const frame::GymContext& ctx,
                              bool english)
{
    const auto money = [&](qint64 amount) { return ctx.formatMoney(amount, currency); };
    const auto count = [&](qint64 n) { return frame::formatCount(ctx, n); };
    const auto tile = [english](const frame::AppText& label, QString value) {
        return StatTileView{.label = label.pick(english), .value = std::move(value), .icon = {}, .color = {}};
    };
    ProfitCardView v;
    // Only a net below 0 is a loss; exactly 0 is labelled as profit. The net is taken from the
    // summary as sent, not recomputed from the revenue and expenses tiles.
    const bool loss = s.net < 0;
    v.headline = StatTileView{.label = (loss ? tx::netLoss : tx::netProfit).pick(english),
                              .value = money(s.net),
                              .icon = loss ? QStringLiteral("trending-down") : QStringLiteral("trending-up"),
                              .color = loss ? QStringLiteral("danger") : QString(),
                              .emphasised = true};
    v.rows = {
        {tile(tx::subscriptionRevenue, money(s.revenue.subscriptions)),
         tile(tx::dailyEntryRevenue, money(s.revenue.dailyEntries))},
        {tile(tx::totalRevenue, money(s.revenue.total)), tile(tx::expenses, money(s.expensesTotal))},
        {tile(tx::activeMembers, count(s.activeMembers)), tile(tx::newMembers, count(s.newMembers))},
        {tile(tx::checkins, count(s.checkins)), tile(tx::dailyEntries, count(s.dailyEntriesCount))},
    };
    return v;
}

QVariantMap DashboardFiguresView::toMap() const
{
    QVariantList genderRows;
    for (const GenderRowView& r : rows) {
        genderRows.append(QVariantMap{{QStringLiteral("label"), r.label},
                                      {QStringLiteral("women"), r.women},
                                      {QStringLiteral("men"), r.men},
                                      {QStringLiteral("unknown"), r.unknown}});
    }
    QVariantList audienceLines;
    for (const auto& [label, amount] : audience) {
        // Each pair becomes a map because QML reads values by key.
        audienceLines.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("amount"), amount}});
    }
    return {{QStringLiteral("title"), title},
            {QStringLiteral("rows"), genderRows},
            {QStringLiteral("showNotSet"), showNotSet},
            {QStringLiteral("columns"), columns},
            {QStringLiteral("hasAudience"), hasAudience},
            {QStringLiteral("audienceTitle"), audienceTitle},
            {QStringLiteral("audience"), audienceLines}};
}

std::optional<DashboardFiguresView> dashboardFiguresView(const server::ReportSummary& s, const QString& currency,
                                                         const frame::GymContext& ctx, bool english)
{
    if (!s.membersByGender && !s.checkinsByGender && !s.dailyEntriesByGender && !s.revenueByAudience) {
        return std::nullopt;
    }
    DashboardFiguresView v;
    v.title = tx::womenMen.pick(english);
    // Numbers are gathered first and formatted in one loop below, since the column for unknown
    // gender depends on the raw counts of all rows.
    QList<std::pair<QString, server::GenderCount>> counts;
    if (s.membersByGender) {
        counts.append({tx::genderActive.pick(english), s.membersByGender->active});
        counts.append({tx::genderNew.pick(english), s.membersByGender->newMembers});
    }
    // Attendance adds check-ins and daily entries, and one that was not sent counts as zeros. With
    // 30 women checked in and 4 on daily entries the row shows 34; without daily entries it shows
    // 30.
    if (s.checkinsByGender || s.dailyEntriesByGender) {
        const server::GenderCount a = s.checkinsByGender.value_or(server::GenderCount{});
        const server::GenderCount b = s.dailyEntriesByGender.value_or(server::GenderCount{});
        counts.append(
            {tx::attendance.pick(english), {.m = a.m + b.m, .f = a.f + b.f, .unknown = a.unknown + b.unknown}});
    }
    for (const auto& [label, c] : counts) {
        // Once one row has an unknown count the flag stays set, so the column appears for the
        // whole table. The rows always carry the formatted count, even when the column is hidden.
        v.showNotSet = v.showNotSet || c.unknown > 0;
        v.rows.append(
            {label, frame::formatCount(ctx, c.f), frame::formatCount(ctx, c.m), frame::formatCount(ctx, c.unknown)});
    }
    if (!v.rows.isEmpty()) {
        // The captions follow the order women, men, unknown in which the row values are filled, so
        // the two must change together. With only audience revenue sent there are no rows and no
        // captions.
        v.columns = {tx::women.pick(english), tx::men.pick(english)};
        if (v.showNotSet) v.columns << tx::notSet.pick(english);
    }
    if (s.revenueByAudience) {
        v.hasAudience = true;
        v.audienceTitle = tx::revenueByPlan.pick(english);
        v.audience = {{tx::womensPlans.pick(english), ctx.formatMoney(s.revenueByAudience->female, currency)},
                      {tx::mensPlans.pick(english), ctx.formatMoney(s.revenueByAudience->male, currency)},
                      {tx::everyonePlans.pick(english), ctx.formatMoney(s.revenueByAudience->all, currency)}};
    }
    return v;
}

}  // namespace korvane::accounts
