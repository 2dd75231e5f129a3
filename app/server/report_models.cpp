/*
 * Turns report JSON into value types and back, and gives those types a readable text and a hash.
 * Three report types have two readers: fromResponse takes the server's envelope, with rows under
 * "data" and context under "meta", while fromJson takes the flat form that toJson writes. Nested
 * models are read and written through their own fromJson and toJson, so one bad row fails the
 * whole report. Enum values pass through the tables at the top. A key changed in a toJson has to
 * change in the matching fromJson as well, or cached values no longer come back.
 */
#include "app/server/report_models.h"

#include "app/server/json_reading.h"
#include "app/server/value_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>
#include <QtNumeric>

namespace korvane::server {

using namespace json;
using text::Form;

namespace {

// Serves both directions: nameOf goes from value to text, lookup from text to value. A new
// enumerator needs a row here, otherwise it is written as empty text and its name is not
// recognised on reading. The texts also sit in cached reports, so renaming one makes
// RevenueReport::fromJson fail on reports stored earlier.
const std::pair<ReportGranularity, const char*> kGranularity[] = {
    {ReportGranularity::day, "day"}, {ReportGranularity::month, "month"}, {ReportGranularity::year, "year"}};
// The spelling used in JSON. The "unknown" row lets an entry whose type was not recognised be
// written and read back as the same value.
const std::pair<CashBookType, const char*> kCashWire[] = {{CashBookType::subscription, "subscription"},
                                                          {CashBookType::dailyEntry, "daily_entry"},
                                                          {CashBookType::reversal, "reversal"},
                                                          {CashBookType::expense, "expense"},
                                                          {CashBookType::unknown, "unknown"}};
// Used for readable text in CashBookEntry::toString. It differs from kCashWire in one row,
// "dailyEntry" against "daily_entry". Using this table for JSON would make cached daily entries
// read back as unknown.
const std::pair<CashBookType, const char*> kCashName[] = {{CashBookType::subscription, "subscription"},
                                                          {CashBookType::dailyEntry, "dailyEntry"},
                                                          {CashBookType::reversal, "reversal"},
                                                          {CashBookType::expense, "expense"},
                                                          {CashBookType::unknown, "unknown"}};
// These texts match the enumerators' spelling, so one table is enough for both JSON and toString.
const std::pair<SubscriptionStatus, const char*> kSubStatus[] = {
    {SubscriptionStatus::active, "active"},       {SubscriptionStatus::expiring, "expiring"},
    {SubscriptionStatus::expired, "expired"},     {SubscriptionStatus::frozen, "frozen"},
    {SubscriptionStatus::cancelled, "cancelled"}, {SubscriptionStatus::upcoming, "upcoming"}};
const std::pair<CardStatus, const char*> kCardStatus[] = {{CardStatus::none, "none"},
                                                          {CardStatus::pending, "pending"},
                                                          {CardStatus::sent, "sent"},
                                                          {CardStatus::failed, "failed"},
                                                          {CardStatus::skipped, "skipped"}};

// Scans the table for an exact, case-sensitive match: "month" gives ReportGranularity::month,
// "Month" gives nothing. N is deduced from the array, so adding a row needs no size change. The
// empty result leaves the decision to the caller: reportEnumOr takes its fallback,
// RevenueReport::fromJson fails the read.
template <typename E, size_t N>
std::optional<E> lookup(const QString& s, const std::pair<E, const char*> (&table)[N])
{
    for (const auto& [v, w] : table) {
        if (s == QLatin1String(w)) return v;
    }
    return std::nullopt;
}

// The reverse of lookup. A value without a row yields a null QString and no error, so a forgotten
// row shows up only as empty text in the output.
template <typename E, size_t N>
QString nameOf(E v, const std::pair<E, const char*> (&table)[N])
{
    for (const auto& [value, w] : table) {
        if (value == v) return QString::fromLatin1(w);
    }
    return {};
}

// Absent, unrecognised or not a text: the fallback.
template <typename E, size_t N>
E reportEnumOr(const QJsonObject& o, const char* key, E fallback, const std::pair<E, const char*> (&table)[N])
{
    const QJsonValue v = o.value(QLatin1String(key));
    // The unrecognised text itself is not kept. A cash book type of "refund" becomes
    // CashBookType::unknown, and toJson then writes "unknown".
    return v.isString() ? lookup(v.toString(), table).value_or(fallback) : fallback;
}

// Reads the rows in the order given; an empty array gives an empty list. T needs a static
// fromJson, and the first row that fails ends the read, so no partial list is returned. The key
// serves only to name the list in the failure.
template <typename T>
QList<T> readObjects(const QJsonArray& list, const char* key)
{
    QList<T> out;
    for (const QJsonValue& e : list) {
        // toObject() on a number or null returns an empty object, so without this check the
        // failure would be about the row's missing fields instead of its wrong kind.
        if (!e.isObject()) fail(key, "a list of objects");
        out << T::fromJson(e.toObject());
    }
    return out;
}

// An empty list becomes an empty array, not null, and the order of the items is kept.
template <typename T>
QJsonArray writeObjects(const QList<T>& items)
{
    QJsonArray out;
    for (const T& item : items) out.append(item.toJson());
    return out;
}

// Keeps the key in the output with a null value when there is nothing to write, so an absent
// breakdown stays distinct from one whose counts are all zero.
template <typename T>
QJsonValue objectOrNull(const std::optional<T>& v)
{
    return v ? QJsonValue(v->toJson()) : QJsonValue(QJsonValue::Null);
}

// Reads the amounts kept per user. A missing, null or otherwise non-object value gives an empty
// map and does not fail, unlike the row lists, where a wrong element does.
QMap<QString, qint64> byUserOf(const QJsonValue& v)
{
    QMap<QString, qint64> out;
    if (!v.isObject()) return out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // A null amount keeps its user with 0: {"7": 1500, "9": null} gives 7 → 1500 and 9 → 0.
        out.insert(it.key(), it.value().isNull() ? 0 : toInteger(it.value(), "by_user"));
    }
    return out;
}

// Accepts a reference of any JSON kind and stores it as text, so the number 42 becomes "42". A
// string passes through unchanged, which means a reference already turned into text and cached
// reads back the same.
std::optional<QString> refOf(const QJsonValue& v)
{
    // A missing key arrives as undefined, not null, so both are tested to give an empty reference.
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (v.isString()) return v.toString();
    if (v.isBool()) return text::show(v.toBool());
    if (v.isDouble()) return v.toVariant().toString();
    if (v.isObject()) return text::show(v.toObject());
    // By now an array is the one kind left.
    return text::show(v.toArray());
}

// Gives text such as "ReportGranularity.month" for toString. JSON takes the bare wireText, since
// reportGranularityFromWire would not match the prefixed form.
QString granularityName(ReportGranularity g)
{
    return QStringLiteral("ReportGranularity.") + wireText(g);
}

}  // namespace

QString wireText(ReportGranularity v)
{
    return nameOf(v, kGranularity);
}
QString wireText(CashBookType v)
{
    return nameOf(v, kCashWire);
}
QString wireText(SubscriptionStatus v)
{
    return nameOf(v, kSubStatus);
}
QString wireText(CardStatus v)
{
    return nameOf(v, kCardStatus);
}
std::optional<ReportGranularity> reportGranularityFromWire(const QString& s)
{
    return lookup(s, kGranularity);
}

// ---- Small counts

GenderCount GenderCount::fromJson(const QJsonObject& o)
{
    // The values fill the struct by position, so they must follow the member order in the header.
    // All three are qint64, and a swapped pair would still compile.
    return {intOr(o, "m", 0), intOr(o, "f", 0), intOr(o, "unknown", 0)};
}
QJsonObject GenderCount::toJson() const
{
    return {{"m", m}, {"f", f}, {"unknown", unknown}};
}
QString GenderCount::toString() const
{
    return Form("GenderCount").f("m", m).f("f", f).f("unknown", unknown).str();
}

RevenueTotals RevenueTotals::fromJson(const QJsonObject& o)
{
    // The total is read as sent and not added up here: with subscriptions 500, daily entries 200
    // and no total, the result holds a total of 0.
    return {intOr(o, "subscriptions", 0), intOr(o, "daily_entries", 0), intOr(o, "total", 0)};
}
QJsonObject RevenueTotals::toJson() const
{
    return {{"subscriptions", subscriptions}, {"daily_entries", dailyEntries}, {"total", total}};
}
QString RevenueTotals::toString() const
{
    return Form("RevenueTotals")
        .f("subscriptions", subscriptions)
        .f("dailyEntries", dailyEntries)
        .f("total", total)
        .str();
}

RevenueByAudience RevenueByAudience::fromJson(const QJsonObject& o)
{
    // As with RevenueTotals, "all" is taken from its own key and not derived from the other two
    // amounts.
    return {intOr(o, "all", 0), intOr(o, "female", 0), intOr(o, "male", 0)};
}
QJsonObject RevenueByAudience::toJson() const
{
    return {{"all", all}, {"female", female}, {"male", male}};
}
QString RevenueByAudience::toString() const
{
    return Form("RevenueByAudience").f("all", all).f("female", female).f("male", male).str();
}

MembersByGender MembersByGender::fromJson(const QJsonObject& o)
{
    // A missing half is read from an empty object, so its three counts become 0 and the other half
    // is still used.
    return {GenderCount::fromJson(optObject(o, "active").value_or(QJsonObject())),
            GenderCount::fromJson(optObject(o, "new").value_or(QJsonObject()))};
}
QJsonObject MembersByGender::toJson() const
{
    // The JSON key is "new", but the member is newMembers because new is a C++ keyword.
    return {{"active", active.toJson()}, {"new", newMembers.toJson()}};
}
QString MembersByGender::toString() const
{
    return Form("MembersByGender").f("active", active).f("newMembers", newMembers).str();
}

// ---- Summary

ReportSummary ReportSummary::fromJson(const QJsonObject& o)
{
    ReportSummary s;
    s.currency = optString(o, "currency");
    // Revenue is not optional in the struct: without the section its amounts are zeros, and the
    // summary cannot tell this from real zeros.
    s.revenue = RevenueTotals::fromJson(optObject(o, "revenue").value_or(QJsonObject()));
    s.expensesTotal = intOr(o, "expenses_total", 0);
    // Net is the server's figure; it is not recomputed from revenue and expenses.
    s.net = intOr(o, "net", 0);
    s.activeMembers = intOr(o, "active_members", 0);
    s.newMembers = intOr(o, "new_members", 0);
    s.checkins = intOr(o, "checkins", 0);
    s.dailyEntriesCount = intOr(o, "daily_entries_count", 0);
    // The four breakdowns stay empty when their section is absent, in contrast to revenue above.
    // Reading them through an empty object would turn "not given" into counts of zero.
    if (const auto v = optObject(o, "members_by_gender")) s.membersByGender = MembersByGender::fromJson(*v);
    if (const auto v = optObject(o, "checkins_by_gender")) s.checkinsByGender = GenderCount::fromJson(*v);
    if (const auto v = optObject(o, "daily_entries_by_gender")) s.dailyEntriesByGender = GenderCount::fromJson(*v);
    if (const auto v = optObject(o, "revenue_by_audience")) s.revenueByAudience = RevenueByAudience::fromJson(*v);
    return s;
}

QJsonObject ReportSummary::toJson() const
{
    // The keys are the ones fromJson reads, so the server's form and the cached form of a summary
    // are the same. That is why this type has no fromResponse.
    return {{"currency", orNull(currency)},
            {"revenue", revenue.toJson()},
            {"expenses_total", expensesTotal},
            {"net", net},
            {"active_members", activeMembers},
            {"new_members", newMembers},
            {"checkins", checkins},
            {"daily_entries_count", dailyEntriesCount},
            {"members_by_gender", objectOrNull(membersByGender)},
            {"checkins_by_gender", objectOrNull(checkinsByGender)},
            {"daily_entries_by_gender", objectOrNull(dailyEntriesByGender)},
            {"revenue_by_audience", objectOrNull(revenueByAudience)}};
}

QString ReportSummary::toString() const
{
    return Form("ReportSummary")
        .f("currency", currency)
        .f("revenue", revenue)
        .f("expensesTotal", expensesTotal)
        .f("net", net)
        .f("activeMembers", activeMembers)
        .f("newMembers", newMembers)
        .f("checkins", checkins)
        .f("dailyEntriesCount", dailyEntriesCount)
        .f("membersByGender", membersByGender)
        .f("checkinsByGender", checkinsByGender)
        .f("dailyEntriesByGender", dailyEntriesByGender)
        .f("revenueByAudience", revenueByAudience)
        .str();
}

// ---- Revenue

RevenuePoint RevenuePoint::fromJson(const QJsonObject& o)
{
    // The period is the one required field; missing amounts count as 0. The order follows the
    // struct's members, and the four amounts share one type, so the compiler would not notice a
    // swap.
    return {reqString(o, "period"), intOr(o, "subscriptions", 0), intOr(o, "daily_entries", 0), intOr(o, "expenses", 0),
            intOr(o, "net", 0)};
}
QJsonObject RevenuePoint::toJson() const
{
    return {{"period", period},
            {"subscriptions", subscriptions},
            {"daily_entries", dailyEntries},
            {"expenses", expenses},
            {"net", net}};
}
QString RevenuePoint::toString() const
{
    return Form("RevenuePoint")
        .f("period", period)
        .f("subscriptions", subscriptions)
        .f("dailyEntries", dailyEntries)
        .f("expenses", expenses)
        .f("net", net)
        .str();
}

// Reads the server's envelope. The granularity comes from the request, because this reader does
// not look for one in the answer; the caller must pass the value it really asked with, as toJson
// stores it with the points.
RevenueReport RevenueReport::fromResponse(const QJsonObject& answer, ReportGranularity asked)
{
    const QJsonObject meta = optObject(answer, "meta").value_or(QJsonObject());
    return {optString(meta, "currency"), asked,
            readObjects<RevenuePoint>(optArray(answer, "data").value_or(QJsonArray()), "data")};
}

// Reads the form written by toJson, not the envelope. An envelope passed here would not fail: with
// no "points" at the top level it would give an empty report with day granularity.
RevenueReport RevenueReport::fromJson(const QJsonObject& cached)
{
    RevenueReport r;
    r.currency = optString(cached, "currency");
    // Without the key the member's default, day, stays.
    if (const auto g = optString(cached, "granularity")) {
        const auto parsed = reportGranularityFromWire(*g);
        // An unrecognised granularity fails instead of falling back, since the points would
        // otherwise be presented under the wrong period length. The dereference below relies on
        // fail not returning.
        if (!parsed) fail("granularity", "\"day\", \"month\" or \"year\"");
        r.granularity = *parsed;
    }
    r.points = readObjects<RevenuePoint>(optArray(cached, "points").value_or(QJsonArray()), "points");
    return r;
}

QJsonObject RevenueReport::toJson() const
{
    // The rows move from the envelope's "data" to "points", and the currency from "meta" to the
    // top level, so only fromJson can read this back.
    return {{"currency", orNull(currency)}, {"granularity", wireText(granularity)}, {"points", writeObjects(points)}};
}

QString RevenueReport::toString() const
{
    return Form("RevenueReport")
        .f("currency", currency)
        .f("granularity", granularityName(granularity))
        .f("points", points)
        .str();
}

// ---- Cash book

CashBookEntry CashBookEntry::fromJson(const QJsonObject& o)
{
    // An entry needs its time, while an unrecognised type is kept as unknown, so a type added on
    // the server does not make the whole book unreadable.
    return {reqInstant(o, "time"), reportEnumOr(o, "type", CashBookType::unknown, kCashWire), intOr(o, "amount", 0),
            intOr(o, "performed_by", 0), refOf(o.value(QLatin1String("ref")))};
}
QJsonObject CashBookEntry::toJson() const
{
    return {{"time", instantText(time)},
            {"type", wireText(type)},
            {"amount", amount},
            {"performed_by", performedBy},
            {"ref", orNull(ref)}};
}
QString CashBookEntry::toString() const
{
    return Form("CashBookEntry")
        .f("time", time)
        .f("type", QStringLiteral("CashBookType.") + nameOf(type, kCashName))
        .f("amount", amount)
        .f("performedBy", performedBy)
        .f("ref", ref)
        .str();
}

// Builds the book from the envelope, filling gaps from what is at hand: the date from the request
// and the total from the entries. Income and expenses are not derived; they stay empty when "meta"
// lacks them.
CashBook CashBook::fromResponse(const QJsonObject& answer, const QString& askedDate)
{
    const QJsonObject meta = optObject(answer, "meta").value_or(QJsonObject());
    CashBook b;
    // Read before the total, because the sum below runs over these entries.
    b.entries = readObjects<CashBookEntry>(optArray(answer, "data").value_or(QJsonArray()), "data");
    b.date = optString(meta, "date").value_or(askedDate);
    b.currency = optString(meta, "currency");
    // Tests whether a total was given, not whether it is zero: a total of 0 from the server is
    // kept and no sum is made.
    if (const auto total = optInt(meta, "total")) {
        b.total = *total;
    } else {
        // The amounts' sum when the server gives no total; one that leaves the range of
        // the total fails the read like any value the total cannot hold.
        for (const CashBookEntry& e : b.entries) {
            // The total starts at 0 from its initializer, so amounts of 500, -200 and 300 take it
            // through 500 and 300 to 600. The check runs at each step, so an intermediate sum out
            // of range fails even if later amounts would bring it back.
            if (qAddOverflow(b.total, e.amount, &b.total)) fail("total", "a sum of amounts within range");
        }
    }
    b.income = optInt(meta, "income");
    b.expenses = optInt(meta, "expenses");
    b.byUser = byUserOf(meta.value(QLatin1String("by_user")));
    return b;
}

// Reads the flat form written by toJson. The date is required here, as there is no asked date to
// fall back on.
CashBook CashBook::fromJson(const QJsonObject& o)
{
    CashBook b;
    b.date = reqString(o, "date");
    b.currency = optString(o, "currency");
    // No sum is made for a missing total, unlike in fromResponse: toJson writes the total each
    // time, including one that was summed.
    b.total = intOr(o, "total", 0);
    b.income = optInt(o, "income");
    b.expenses = optInt(o, "expenses");
    b.byUser = byUserOf(o.value(QLatin1String("by_user")));
    b.entries = readObjects<CashBookEntry>(optArray(o, "entries").value_or(QJsonArray()), "entries");
    return b;
}

QJsonObject CashBook::toJson() const
{
    QJsonObject users;
    // QJsonObject has no direct conversion from a map of qint64, so the users are copied one by
    // one. An empty map is written as an empty object, which byUserOf reads back as an empty map.
    for (auto it = byUser.cbegin(); it != byUser.cend(); ++it) users.insert(it.key(), it.value());
    return {{"date", date},
            {"currency", orNull(currency)},
            {"total", total},
            {"income", orNull(income)},
            {"expenses", orNull(expenses)},
            {"by_user", users},
            {"entries", writeObjects(entries)}};
}

QString CashBook::toString() const
{
    return Form("CashBook")
        .f("date", date)
        .f("currency", currency)
        .f("total", total)
        .f("income", income)
        .f("expenses", expenses)
        .f("byUser", byUser)
        .f("entries", entries)
        .str();
}

// ---- Report rows

ReportSubscription ReportSubscription::fromJson(const QJsonObject& o)
{
    ReportSubscription s;
    s.id = reqString(o, "id");
    s.memberId = reqString(o, "member_id");
    // The plan id is required along with the two ids above, whereas prices, days and performed_by
    // default to 0.
    s.planId = reqInt(o, "plan_id");
    s.pricePaid = intOr(o, "price_paid", 0);
    s.listPrice = intOr(o, "list_price", 0);
    s.currency = optString(o, "currency");
    s.isCustomPrice = boolOr(o, "is_custom_price", false);
    // Both ends of the term must be present, so code using a subscription need not handle an open
    // start or end; only updated_at may be absent.
    s.startsAt = reqInstant(o, "starts_at");
    s.endsAt = reqInstant(o, "ends_at");
    // This enum has no unknown value, so a missing or unrecognised status reads as active and is
    // cached as "active".
    s.status = reportEnumOr(o, "status", SubscriptionStatus::active, kSubStatus);
    s.frozenDaysTotal = intOr(o, "frozen_days_total", 0);
    s.performedBy = intOr(o, "performed_by", 0);
    s.updatedAt = optInstant(o, "updated_at");
    return s;
}

QJsonObject ReportSubscription::toJson() const
{
    return {{"id", id},
            {"member_id", memberId},
            {"plan_id", planId},
            {"price_paid", pricePaid},
            {"list_price", listPrice},
            {"currency", orNull(currency)},
            {"is_custom_price", isCustomPrice},
            {"starts_at", instantText(startsAt)},
            {"ends_at", instantText(endsAt)},
            {"status", wireText(status)},
            {"frozen_days_total", frozenDaysTotal},
            {"performed_by", performedBy},
            {"updated_at", orNull(updatedAt)}};
}

QString ReportSubscription::toString() const
{
    return Form("ReportSubscription")
        .f("id", id)
        .f("memberId", memberId)
        .f("planId", planId)
        .f("pricePaid", pricePaid)
        .f("listPrice", listPrice)
        .f("currency", currency)
        .f("isCustomPrice", isCustomPrice)
        .f("startsAt", startsAt)
        .f("endsAt", endsAt)
        .f("status", QStringLiteral("SubscriptionStatus.") + wireText(status))
        .f("frozenDaysTotal", frozenDaysTotal)
        .f("performedBy", performedBy)
        .f("updatedAt", updatedAt)
        .str();
}

ReportMember ReportMember::fromJson(const QJsonObject& o)
{
    ReportMember m;
    m.id = reqString(o, "id");
    m.membershipNumber = stringOr(o, "membership_number", QString(""));
    m.name = reqString(o, "name");
    m.phone = optString(o, "phone");
    m.photoUrl = optString(o, "photo_url");
    m.joinedAt = optInstant(o, "joined_at");
    // The subscription itself may be absent, but one that is present must be complete: a missing
    // plan_id there fails the member too.
    if (const auto s = optObject(o, "current_subscription")) m.currentSubscription = ReportSubscription::fromJson(*s);
    // A missing or unrecognised card status reads as none.
    m.cardStatus = reportEnumOr(o, "card_status", CardStatus::none, kCardStatus);
    return m;
}

QJsonObject ReportMember::toJson() const
{
    return {{"id", id},
            {"membership_number", membershipNumber},
            {"name", name},
            {"phone", orNull(phone)},
            {"photo_url", orNull(photoUrl)},
            {"joined_at", orNull(joinedAt)},
            {"current_subscription", objectOrNull(currentSubscription)},
            {"card_status", wireText(cardStatus)}};
}

QString ReportMember::toString() const
{
    return Form("ReportMember")
        .f("id", id)
        .f("membershipNumber", membershipNumber)
        .f("name", name)
        .f("phone", phone)
        .f("photoUrl", photoUrl)
        .f("joinedAt", joinedAt)
        .f("currentSubscription", currentSubscription)
        .f("cardStatus", QStringLiteral("CardStatus.") + wireText(cardStatus))
        .str();
}

// ---- Frequent guests

FrequentGuest FrequentGuest::fromJson(const QJsonObject& o)
{
    // The phone is what identifies a guest row and is required; the name may be absent, and the
    // two numbers default to 0.
    return {reqString(o, "guest_phone"), optString(o, "guest_name"), intOr(o, "count", 0), intOr(o, "total_paid", 0)};
}
QJsonObject FrequentGuest::toJson() const
{
    return {
        {"guest_phone", guestPhone}, {"guest_name", orNull(guestName)}, {"count", count}, {"total_paid", totalPaid}};
}
QString FrequentGuest::toString() const
{
    return Form("FrequentGuest")
        .f("guestPhone", guestPhone)
        .f("guestName", guestName)
        .f("count", count)
        .f("totalPaid", totalPaid)
        .str();
}

FrequentGuestsReport FrequentGuestsReport::fromResponse(const QJsonObject& answer, const QString& askedMonth)
{
    const QJsonObject meta = optObject(answer, "meta").value_or(QJsonObject());
    // The server's month wins over the asked one, which is used only when "meta" has none. The
    // report therefore has a month in either case, as fromJson requires one when the cached form
    // is read.
    return {optString(meta, "month").value_or(askedMonth), optString(meta, "currency"),
            readObjects<FrequentGuest>(optArray(answer, "data").value_or(QJsonArray()), "data")};
}

FrequentGuestsReport FrequentGuestsReport::fromJson(const QJsonObject& o)
{
    // The cached rows are under "guests", not "data", and the month stands at the top level.
    return {reqString(o, "month"), optString(o, "currency"),
            readObjects<FrequentGuest>(optArray(o, "guests").value_or(QJsonArray()), "guests")};
}

QJsonObject FrequentGuestsReport::toJson() const
{
    return {{"month", month}, {"currency", orNull(currency)}, {"guests", writeObjects(guests)}};
}

QString FrequentGuestsReport::toString() const
{
    return Form("FrequentGuestsReport").f("month", month).f("currency", currency).f("guests", guests).str();
}

// ---- Hashes

using hashing::combine;
// The type's name goes in first, so a GenderCount and a RevenueTotals both holding 1, 2, 3 are not
// hashed from the same input. The seed is mixed in by XOR, so the default seed of 0 leaves the
// combined value as it is. The same pattern holds for the overloads below.
size_t qHash(const GenderCount& v, size_t s)
{
    return combine("GenderCount", v.m, v.f, v.unknown) ^ s;
}
size_t qHash(const RevenueTotals& v, size_t s)
{
    return combine("RevenueTotals", v.subscriptions, v.dailyEntries, v.total) ^ s;
}
size_t qHash(const RevenueByAudience& v, size_t s)
{
    return combine("RevenueByAudience", v.all, v.female, v.male) ^ s;
}
size_t qHash(const MembersByGender& v, size_t s)
{
    return combine("MembersByGender", v.active, v.newMembers) ^ s;
}
// Lists the fields that the defaulted operator== compares. Equal values must give equal hashes, so
// a field later excluded from equality has to leave this list too.
size_t qHash(const ReportSummary& v, size_t s)
{
    return combine("ReportSummary", v.currency, v.revenue, v.expensesTotal, v.net, v.activeMembers, v.newMembers,
                   v.checkins, v.dailyEntriesCount, v.membersByGender, v.checkinsByGender, v.dailyEntriesByGender,
                   v.revenueByAudience)
           ^ s;
}
size_t qHash(const RevenuePoint& v, size_t s)
{
    return combine("RevenuePoint", v.period, v.subscriptions, v.dailyEntries, v.expenses, v.net) ^ s;
}
size_t qHash(const RevenueReport& v, size_t s)
{
    return combine("RevenueReport", v.currency, v.granularity, v.points) ^ s;
}
size_t qHash(const CashBookEntry& v, size_t s)
{
    return combine("CashBookEntry", v.time, v.type, v.amount, v.performedBy, v.ref) ^ s;
}
// The order of entries counts for equality, but byUser is a QMap sorted by key, so the order in
// which users were inserted makes no difference.
size_t qHash(const CashBook& v, size_t s)
{
    return combine("CashBook", v.date, v.currency, v.total, v.income, v.expenses, v.byUser, v.entries) ^ s;
}
size_t qHash(const ReportSubscription& v, size_t s)
{
    return combine("ReportSubscription", v.id, v.memberId, v.planId, v.pricePaid, v.listPrice, v.currency,
                   v.isCustomPrice, v.startsAt, v.endsAt, v.status, v.frozenDaysTotal, v.performedBy, v.updatedAt)
           ^ s;
}
size_t qHash(const ReportMember& v, size_t s)
{
    return combine("ReportMember", v.id, v.membershipNumber, v.name, v.phone, v.photoUrl, v.joinedAt,
                   v.currentSubscription, v.cardStatus)
           ^ s;
}
size_t qHash(const FrequentGuest& v, size_t s)
{
    return combine("FrequentGuest", v.guestPhone, v.guestName, v.count, v.totalPaid) ^ s;
}
size_t qHash(const FrequentGuestsReport& v, size_t s)
{
    return combine("FrequentGuestsReport", v.month, v.currency, v.guests) ^ s;
}

}  // namespace korvane::server
