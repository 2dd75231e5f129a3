// The owner's reports, computed from the stored rows. Days are the gym's calendar days;
// amounts are those of rows in the asked currency (a row without one is in the gym's).
#include "dev_http.h"
#include "dev_server.h"
#include "dev_sqlite.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::devserver {

using nlohmann::json;

namespace {

const Text kBadReportQuery{"This report request is not valid.", "طلب التقرير غير صالح."};

// A missing key, null or a value of another type reads as empty text, so the figures below need no
// checks of their own.
std::string reportText(const json& o, const char* key)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

long long reportInt(const json& o, const char* key)
{
    const auto it = o.find(key);
    // Missing and null amounts count as 0, which leaves sums unchanged.
    if (it == o.end() || !it->is_number()) return 0;
    // A number with a fraction is cut toward zero: 12.9 gives 12 and -12.9 gives -12.
    return it->is_number_integer() ? it->get<long long>() : static_cast<long long>(it->get<double>());
}

// None for a missing or unreadable time. Rows without a usable time thereby fall out of every
// range test instead of landing on some default day.
std::optional<QDateTime> reportInstant(const json& o, const char* key)
{
    const std::string text = reportText(o, key);
    if (text.empty()) return std::nullopt;
    const QDateTime at = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    return at.toUTC();
}

std::string dayText(const QDate& d)
{
    return d.toString(Qt::ISODate).toStdString();
}

std::string upperCode(std::string s)
{
    // The lambda takes an unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// "m", "f" or "unknown".
std::string genderKey(const std::string& g)
{
    return g == "m" || g == "f" ? g : "unknown";
}

// Always answers the three keys, with 0 for those not counted, so a reader of the report need not
// handle missing ones.
json genderCounts(const std::map<std::string, long long>& counts)
{
    auto of = [&](const char* k) {
        const auto it = counts.find(k);
        return it == counts.end() ? 0LL : it->second;
    };
    return {{"m", of("m")}, {"f", of("f")}, {"unknown", of("unknown")}};
}

// The stored rows a report reads, seen from the gym's zone.
class ReportBook {
public:
    // Copies the rows, so the figures are worked out after the server's lock is let go.
    ReportBook(SyncStore& store, const json& gym, std::string currency)
        : zone_(QTimeZone(QByteArray::fromStdString(reportText(gym, "timezone")))),
          gymCurrency_(upperCode(reportText(gym, "currency"))), currency_(upperCode(std::move(currency))),
          now_(QDateTime::fromMSecsSinceEpoch(
              std::chrono::duration_cast<std::chrono::milliseconds>(store.now().time_since_epoch()).count(),
              QTimeZone::utc()))
    {
        // A gym without a zone, or with one that Qt does not know, is reported in UTC days.
        if (!zone_.isValid()) zone_ = QTimeZone::utc();
        // No currency in the request means the gym's own.
        if (currency_.empty()) currency_ = gymCurrency_;
        // Every table that a report reads through rows() must be in this list, since rows() throws
        // on a name that was not loaded.
        for (const char* table :
             {"payments", "daily_entries", "subscriptions", "checkins", "expenses", "members", "plans"}) {
            rows_[table] = store.rows(table);
        }
        // From here on rows are indexed by id, so that joining payments to subscriptions, plans
        // and members takes a lookup and not a scan for each row.
        for (const json& m : rows_["members"]) members_[reportText(m, "id")] = m;
        for (const json& p : rows_["plans"]) plans_[reportInt(p, "id")] = p;
        for (const json& s : rows_["subscriptions"]) subscriptions_[reportText(s, "id")] = s;
        for (const json& d : rows_["daily_entries"]) dailyEntries_[reportText(d, "id")] = d;
        for (const json& p : rows_["payments"]) {
            const std::string reversed = reportText(p, "reverses_payment_id");
            // A reversal may be recorded on either side: the reversing payment names the one it
            // took back, or the payment taken back names its reversal. Both end as the id of the
            // payment that was taken back.
            if (!reversed.empty()) reversedPayments_.insert(reversed);
            if (!reportText(p, "reversed_by_payment_id").empty()) reversedPayments_.insert(reportText(p, "id"));
            const std::string subscription = reportText(p, "subscription_id");
            const auto at = reportInstant(p, "paid_at");
            if (!subscription.empty() && reversed.empty() && at) {
                auto& sold = soldAt_[subscription];
                // A new map entry holds an invalid time, which the first payment replaces; after
                // that only an earlier one does. Payments on 5 March and 2 March give 2 March,
                // whatever the order of the rows.
                if (!sold.isValid() || *at < sold) sold = *at;
            }
            const std::string entry = reportText(p, "daily_entry_id");
            if (!entry.empty() && reversed.empty()) entryPayments_[entry].push_back(p);
        }
    }

    const std::string& currency() const { return currency_; }

    // The day depends on the gym's zone and not on UTC: 2024-03-31T22:30:00Z in a zone three hours
    // ahead is already 1 April.
    std::optional<QDate> dayOf(const json& row, const char* key) const
    {
        const auto at = reportInstant(row, key);
        if (!at) return std::nullopt;
        return at->toTimeZone(zone_).date();
    }
    // Both ends belong to the range. A row without a readable time is in no range.
    bool within(const json& row, const char* key, const QDate& from, const QDate& to) const
    {
        const auto d = dayOf(row, key);
        return d && *d >= from && *d <= to;
    }
    bool inCurrency(const json& row) const
    {
        // Both sides are in upper case, so "usd" and "USD" are one currency. A row without a
        // currency is compared by the gym's: in a USD gym it is left out of a report asked in EUR.
        const std::string c = upperCode(reportText(row, "currency"));
        return (c.empty() ? gymCurrency_ : c) == currency_;
    }

    // Payments of the asked currency paid within the days.
    std::vector<json> payments(const QDate& from, const QDate& to) const
    {
        std::vector<json> out;
        for (const json& p : rows("payments")) {
            // Reversals stay in with their stored amounts. Every row returned has a readable
            // paid_at, and callers dereference its day and instant without a check because of
            // that; expenses() does the same for spent_at.
            if (inCurrency(p) && within(p, "paid_at", from, to)) out.push_back(p);
        }
        return out;
    }
    std::vector<json> expenses(const QDate& from, const QDate& to) const
    {
        std::vector<json> out;
        for (const json& e : rows("expenses")) {
            if (inCurrency(e) && within(e, "spent_at", from, to)) out.push_back(e);
        }
        return out;
    }
    // This splits revenue in two: a payment that names no daily entry is counted under
    // subscriptions, even if it names no subscription either.
    static bool isDailyPayment(const json& p) { return !reportText(p, "daily_entry_id").empty(); }
    // A check-in the desk let through; a refused one (expired, frozen, unknown, upcoming,
    // or no result at all) is no visit.
    static bool isVisit(const json& checkin) { return reportText(checkin, "result") == "allowed"; }

    // The plan a payment paid for: through its subscription or its daily entry.
    std::optional<json> planOf(const json& payment) const
    {
        long long planId = 0;
        // The subscription is tried first, and the daily entry only when no stored subscription
        // matches. If neither is found the id stays 0 and the lookup in plans_ decides.
        if (auto s = subscriptions_.find(reportText(payment, "subscription_id")); s != subscriptions_.end()) {
            planId = reportInt(s->second, "plan_id");
        } else if (auto d = dailyEntries_.find(reportText(payment, "daily_entry_id")); d != dailyEntries_.end()) {
            planId = reportInt(d->second, "plan_id");
        }
        const auto p = plans_.find(planId);
        if (p == plans_.end()) return std::nullopt;
        return p->second;
    }

    std::string genderOfMember(const std::string& id) const
    {
        const auto m = members_.find(id);
        // A member that is not stored counts as "unknown", so the counts by gender still add up to
        // the total.
        return genderKey(m == members_.end() ? std::string() : reportText(m->second, "gender"));
    }

    // Not cancelled, and some of it lies within the days.
    bool coversDays(const json& s, const QDate& from, const QDate& to) const
    {
        if (reportText(s, "status") == "cancelled") return false;
        const auto start = dayOf(s, "starts_at");
        const auto end = dayOf(s, "ends_at");
        // One shared day is enough: for 1 to 31 March, a subscription from 10 February to 1 March
        // counts. Expired and frozen ones count as well, since the question is about the range and
        // not about now.
        return start && end && *start <= to && *end >= from;
    }
    // Not cancelled, expired or frozen, started and not yet ended.
    bool runningNow(const json& s) const
    {
        const std::string status = reportText(s, "status");
        if (status == "cancelled" || status == "expired" || status == "frozen") return false;
        const auto start = reportInstant(s, "starts_at");
        const auto end = reportInstant(s, "ends_at");
        // The start belongs to the period and the end does not, so at the very instant of ends_at
        // the subscription no longer runs.
        return start && end && *start <= now_ && now_ < *end;
    }

    json summary(const QDate& from, const QDate& to) const
    {
        long long subs = 0, daily = 0, spent = 0;
        std::map<std::string, long long> audience;
        // Payments are walked once, and each amount is added both to its kind and to its audience,
        // so the two breakdowns have the same total.
        for (const json& p : payments(from, to)) {
            const long long amount = reportInt(p, "amount");
            (isDailyPayment(p) ? daily : subs) += amount;
            const auto plan = planOf(p);
            const std::string a = plan ? reportText(*plan, "audience") : std::string();
            // "all" collects plans meant for everybody, plans with another audience text and
            // payments whose plan is not found. It is a share beside "female" and "male", not
            // their sum.
            audience[a == "female" || a == "male" ? a : "all"] += amount;
        }
        for (const json& e : expenses(from, to)) spent += reportInt(e, "amount");

        // Ids are gathered in a set so that a member with two subscriptions in the range, such as
        // an old one and its renewal, counts once. Counts of people and visits do not look at the
        // currency; only money does.
        std::set<std::string> active;
        for (const json& s : rows("subscriptions")) {
            if (coversDays(s, from, to)) active.insert(reportText(s, "member_id"));
        }
        std::map<std::string, long long> activeByGender, newByGender, checkinsByGender, entriesByGender;
        for (const auto& id : active) ++activeByGender[genderOfMember(id)];
        long long newMembers = 0;
        for (const json& m : rows("members")) {
            if (within(m, "joined_at", from, to)) {
                ++newMembers;
                ++newByGender[genderKey(reportText(m, "gender"))];
            }
        }
        long long checkins = 0;
        for (const json& c : rows("checkins")) {
            if (isVisit(c) && within(c, "checked_in_at", from, to)) {
                ++checkins;
                ++checkinsByGender[genderOfMember(reportText(c, "member_id"))];
            }
        }
        long long entries = 0;
        for (const json& d : rows("daily_entries")) {
            if (within(d, "entered_at", from, to)) {
                ++entries;
                // A guest's gender stands on the entry itself, whereas that of a check-in is
                // looked up through the member.
                ++entriesByGender[genderKey(reportText(d, "guest_gender"))];
            }
        }
        return {{"currency", currency_},
                {"revenue", {{"subscriptions", subs}, {"daily_entries", daily}, {"total", subs + daily}}},
                {"expenses_total", spent},
                {"net", subs + daily - spent},
                {"active_members", static_cast<long long>(active.size())},
                {"new_members", newMembers},
                {"checkins", checkins},
                {"daily_entries_count", entries},
                {"members_by_gender", {{"active", genderCounts(activeByGender)}, {"new", genderCounts(newByGender)}}},
                {"checkins_by_gender", genderCounts(checkinsByGender)},
                {"daily_entries_by_gender", genderCounts(entriesByGender)},
                {"revenue_by_audience",
                 {{"all", audience["all"]}, {"female", audience["female"]}, {"male", audience["male"]}}}};
    }

    // One point per day, month or year of the range, empty ones included. The range was
    // checked against the granularity's limit first.
    json revenue(const QDate& from, const QDate& to, const std::string& granularity) const
    {
        // Names the point a day belongs to: 15 March 2024 gives "2024", "2024-03" or "2024-03-15".
        // The loop and the sums must use the same function, or amounts would land in points that
        // are not sent.
        auto keyOf = [&](const QDate& d) {
            if (granularity == "year") return std::to_string(d.year());
            if (granularity == "month") return dayText(d).substr(0, 7);
            return dayText(d);
        };
        std::vector<std::string> order;
        std::map<std::string, json> points;
        // Step by the granularity, from the first day of the point holding `from`.
        QDate d = granularity == "year"    ? QDate(from.year(), 1, 1)
                  : granularity == "month" ? QDate(from.year(), from.month(), 1)
                                           : from;
        // Starting at the first of the month matters because addMonths shortens days that do not
        // exist. From 31 January to 1 March 2024 the steps are 1 January, 1 February and 1 March;
        // starting at the 31st they would be 29 February and then 29 March, and the March point
        // would be lost.
        for (; d <= to; d = granularity == "year"    ? d.addYears(1)
                            : granularity == "month" ? d.addMonths(1)
                                                     : d.addDays(1)) {
            const std::string k = keyOf(d);
            order.push_back(k);
            points[k] = {{"period", k}, {"subscriptions", 0}, {"daily_entries", 0}, {"expenses", 0}, {"net", 0}};
        }
        for (const json& p : payments(from, to)) {
            // The day lies within the range, so its point was made above. The first and last
            // points may hold part of a month or year only, as days outside the range are not
            // summed.
            json& point = points[keyOf(*dayOf(p, "paid_at"))];
            const long long amount = reportInt(p, "amount");
            const char* field = isDailyPayment(p) ? "daily_entries" : "subscriptions";
            point[field] = point[field].get<long long>() + amount;
            point["net"] = point["net"].get<long long>() + amount;
        }
        for (const json& e : expenses(from, to)) {
            json& point = points[keyOf(*dayOf(e, "spent_at"))];
            const long long amount = reportInt(e, "amount");
            point["expenses"] = point["expenses"].get<long long>() + amount;
            // Expenses are stored as positive amounts here and lower the net: 300 of sales and 120
            // of expenses give a net of 180, and a net below zero is possible.
            point["net"] = point["net"].get<long long>() - amount;
        }
        json data = json::array();
        // Points go out in the order in which they were made, which is by date.
        for (const auto& k : order) data.push_back(points[k]);
        return {{"data", data}, {"meta", {{"currency", currency_}, {"granularity", granularity}}}};
    }

    // Every payment, reversal and expense of the day, in time order; expenses count out.
    // "income" is all that came in and went back (sales, drop-ins, reversals), so the day
    // adds up: income - expenses = total = the sum of the entries. "by_user" keeps the
    // order in which each account first appears in the day.
    nlohmann::ordered_json cashBook(const QDate& day) const
    {
        // The instant is kept beside the body for sorting, since the time texts may be written
        // with different offsets. The body is ordered JSON, which keeps its keys as inserted.
        struct Entry {
            QDateTime time;
            nlohmann::ordered_json body;
        };
        std::vector<Entry> entries;
        for (const json& p : payments(day, day)) {
            // The reversal is tested first, so one that also names a daily entry is still shown as
            // a reversal.
            const char* type = !reportText(p, "reverses_payment_id").empty() ? "reversal"
                               : isDailyPayment(p)                           ? "daily_entry"
                                                                             : "subscription";
            entries.push_back({*reportInstant(p, "paid_at"),
                               {{"time", reportText(p, "paid_at")},
                                {"type", type},
                                {"amount", reportInt(p, "amount")},
                                {"performed_by", reportInt(p, "performed_by")},
                                {"ref", reportText(p, "id")}}});
        }
        for (const json& e : expenses(day, day)) {
            // Expenses enter with a minus sign, so the entries can simply be added up: a sale of
            // 200 and an expense of 50 become 200 and -50.
            entries.push_back({*reportInstant(e, "spent_at"),
                               {{"time", reportText(e, "spent_at")},
                                {"type", "expense"},
                                {"amount", -reportInt(e, "amount")},
                                {"performed_by", reportInt(e, "performed_by")},
                                {"ref", reportText(e, "id")}}});
        }
        // A stable sort keeps entries of the same instant as they were added, payments before
        // expenses.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.time < b.time; });
        nlohmann::ordered_json data = nlohmann::ordered_json::array();
        nlohmann::ordered_json users = nlohmann::ordered_json::object();
        long long income = 0, spent = 0;
        for (const Entry& e : entries) {
            const long long amount = e.body["amount"].get<long long>();
            if (e.body["type"] == "expense")
                spent -= amount;
            else
                income += amount;
            const std::string user = std::to_string(e.body["performed_by"].get<long long>());
            // A user seen for the first time is appended at the end, and later amounts change the
            // value in its place. Expenses lower the figure of whoever recorded them, so the
            // figures of all users add up to the total.
            users[user] = users.value(user, 0LL) + amount;
            data.push_back(e.body);
        }
        return {{"data", data},
                {"meta",
                 {{"date", dayText(day)},
                  {"currency", currency_},
                  {"total", income - spent},
                  {"income", income},
                  {"expenses", spent},
                  {"by_user", users}}}};
    }

    // Guests by phone with at least `minimum` paid visits in the month, in the asked
    // currency: a visit whose payment went back is no paid visit. Most visits first.
    json frequentGuests(const QDate& first, long long minimum) const
    {
        // One month on and one day back gives the last day whatever its length: 1 February 2024
        // becomes 1 March and then 29 February.
        const QDate last = first.addMonths(1).addDays(-1);
        // What is gathered for one phone number. nameAt is the time of the visit that name was
        // taken from, so that a later visit can replace it.
        struct Guest {
            std::string name;
            QDateTime nameAt;
            long long count = 0;
            long long paid = 0;
        };
        std::map<std::string, Guest> guests;
        for (const json& d : rows("daily_entries")) {
            const std::string phone = reportText(d, "guest_phone");
            // The phone is what joins visits to one guest, so entries without it cannot be counted
            // for anybody.
            if (phone.empty() || !inCurrency(d) || !within(d, "entered_at", first, last)) continue;
            // What the visit paid: its payments, or the entry's amount when none is stored.
            long long paid = reportInt(d, "amount");
            if (const auto payments = entryPayments_.find(reportText(d, "id")); payments != entryPayments_.end()) {
                // Stored payments replace the entry's amount instead of adding to it, or the visit
                // would be counted twice.
                paid = 0;
                bool reversed = false;
                for (const json& p : payments->second) {
                    // One payment taken back is enough to drop the whole visit, from the count and
                    // from the sum, even when other payments for it stand.
                    reversed = reversed || reversedPayments_.count(reportText(p, "id")) > 0;
                    paid += reportInt(p, "amount");
                }
                if (reversed) continue;
            }
            Guest& g = guests[phone];
            ++g.count;
            g.paid += paid;
            const auto at = reportInstant(d, "entered_at");
            const std::string name = reportText(d, "guest_name");
            // The name of the latest visit wins, and an empty one never replaces a known one. With
            // equal times the row read later wins.
            if (!name.empty() && (g.name.empty() || (at && *at >= g.nameAt))) {
                g.name = name;
                g.nameAt = at.value_or(QDateTime());
            }
        }
        std::vector<std::pair<std::string, Guest>> kept;
        for (const auto& [phone, g] : guests) {
            if (g.count >= minimum) kept.emplace_back(phone, g);
        }
        // The map is ordered by phone and the sort is stable, so guests with equally many visits
        // come in the order of their phone numbers.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return a.second.count > b.second.count; });
        json data = json::array();
        for (const auto& [phone, g] : kept) {
            // A guest who never gave a name is answered with null, not with empty text.
            data.push_back({{"guest_phone", phone},
                            {"guest_name", g.name.empty() ? json() : json(g.name)},
                            {"count", g.count},
                            {"total_paid", g.paid}});
        }
        return {{"data", data}, {"meta", {{"month", dayText(first).substr(0, 7)}, {"currency", currency_}}}};
    }

    json reportSubscription(const json& s) const
    {
        const long long paid = reportInt(s, "price_paid");
        const long long list = reportInt(s, "list_price");
        // A stored is_custom_price flag decides by itself; only without one are the prices
        // compared, so 80 paid of a list price of 100 is custom. The defaults given to value()
        // stand in for missing keys only, and a stored null is passed on as null.
        return {{"id", reportText(s, "id")},
                {"member_id", reportText(s, "member_id")},
                {"plan_id", reportInt(s, "plan_id")},
                {"price_paid", paid},
                {"list_price", list},
                {"currency", s.value("currency", json())},
                {"is_custom_price", s.contains("is_custom_price") ? s["is_custom_price"] == true : paid != list},
                {"starts_at", reportText(s, "starts_at")},
                {"ends_at", reportText(s, "ends_at")},
                {"status", s.value("status", json("active"))},
                {"frozen_days_total", reportInt(s, "frozen_days_total")},
                {"performed_by", reportInt(s, "performed_by")},
                {"updated_at", s.value("updated_at", json())}};
    }

    // Subscriptions sold within the days at a price other than the plan's, the latest
    // sale first. A sale's day is that of its payment (its start when it has none): a
    // renewal sold today that starts next month is today's.
    json customPrices(const QDate& from, const QDate& to) const
    {
        std::vector<std::pair<QDateTime, json>> picked;
        for (const json& s : rows("subscriptions")) {
            // The same rule as in reportSubscription. The two must agree, or a row picked here
            // could be sent with is_custom_price false.
            const bool custom = s.contains("is_custom_price")
                                    ? s["is_custom_price"] == true
                                    : reportInt(s, "price_paid") != reportInt(s, "list_price");
            if (!custom) continue;
            const auto sold = soldAt_.find(reportText(s, "id"));
            const std::optional<QDateTime> at =
                sold != soldAt_.end() ? std::optional(sold->second) : reportInstant(s, "starts_at");
            // With neither a payment nor a readable start there is no day to place the sale on, so
            // it is left out.
            if (!at) continue;
            const QDate day = at->toTimeZone(zone_).date();
            // The filter goes by the gym's calendar day, while the exact instant is kept for
            // sorting sales of the same day.
            if (day >= from && day <= to) picked.emplace_back(*at, s);
        }
        std::stable_sort(picked.begin(), picked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        json data = json::array();
        for (const auto& p : picked) data.push_back(reportSubscription(p.second));
        return data;
    }

    // The caller chooses which subscription is shown as the current one; nothing here checks that
    // it runs or belongs to the member.
    json reportMember(const json& m, const json& subscription) const
    {
        return {{"id", reportText(m, "id")},
                {"membership_number", reportText(m, "membership_number")},
                {"name", reportText(m, "name")},
                {"phone", m.value("phone", json())},
                {"photo_url", m.value("photo_url", json())},
                {"joined_at", m.value("joined_at", json())},
                {"current_subscription", reportSubscription(subscription)},
                {"card_status", m.value("card_status", json("none"))}};
    }

    // Members whose running subscription ends within the days and who have nothing
    // after it; soonest first.
    json expiring(long long days) const
    {
        // Counted from this moment and not from midnight: with 7 days, a subscription that ends in
        // 7 days and one hour is not included.
        const QDateTime until = now_.addDays(days);
        std::map<std::string, json> latest;  // member → the subscription that ends last
        for (const json& s : rows("subscriptions")) {
            // A cancelled renewal is no renewal: skipping it lets the subscription before it count
            // as the last one.
            if (reportText(s, "status") == "cancelled") continue;
            const std::string member = reportText(s, "member_id");
            const auto end = reportInstant(s, "ends_at");
            if (!end) continue;
            auto it = latest.find(member);
            // Only the last end of each member is kept. With subscriptions ending in 5 and in 35
            // days the second wins, so a request for 7 days does not list this member. The stored
            // one was read successfully before, so its end can be dereferenced.
            if (it == latest.end() || *reportInstant(it->second, "ends_at") < *end) latest[member] = s;
        }
        std::vector<std::pair<QDateTime, json>> picked;
        for (const auto& [member, s] : latest) {
            const QDateTime end = *reportInstant(s, "ends_at");
            const auto m = members_.find(member);
            // If the last subscription has not started yet, it is not running, and the member is
            // left out as already renewed. One that has ended is left out by the same test.
            if (m == members_.end() || !runningNow(s) || end > until) continue;
            picked.emplace_back(end, reportMember(m->second, s));
        }
        std::stable_sort(picked.begin(), picked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        json data = json::array();
        for (const auto& p : picked) data.push_back(p.second);
        return data;
    }

    // Members with a running subscription and no check-in for the days; by name.
    json inactive(long long days) const
    {
        const QDateTime since = now_.addDays(-days);
        std::map<std::string, QDateTime> lastCheckin;
        for (const json& c : rows("checkins")) {
            const auto at = reportInstant(c, "checked_in_at");
            if (!at || !isVisit(c)) continue;
            QDateTime& last = lastCheckin[reportText(c, "member_id")];
            // Keeps the latest visit of each member. Refused check-ins were skipped above, so
            // someone turned away at the desk still counts as absent.
            if (!last.isValid() || last < *at) last = *at;
        }
        std::vector<std::pair<std::string, json>> picked;
        std::set<std::string> seen;
        for (const json& s : rows("subscriptions")) {
            const std::string member = reportText(s, "member_id");
            const auto m = members_.find(member);
            // A member is listed once, with the first running subscription found, even if several
            // run at the same time.
            if (m == members_.end() || seen.count(member) || !runningNow(s)) continue;
            const auto last = lastCheckin.find(member);
            // A visit exactly at the limit still counts as recent. A member with no visit at all
            // has no entry here and is therefore listed.
            if (last != lastCheckin.end() && last->second >= since) continue;
            seen.insert(member);
            picked.emplace_back(reportText(m->second, "name"), reportMember(m->second, s));
        }
        // Names are compared byte by byte, so the order is that of the encoded text and not of any
        // language's alphabet.
        std::stable_sort(picked.begin(), picked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        json data = json::array();
        for (const auto& p : picked) data.push_back(p.second);
        return data;
    }

private:
    // Uses at() because operator[] cannot be called on a const map; a table the constructor did
    // not load throws instead of reading as empty.
    const std::vector<json>& rows(const char* table) const { return rows_.at(table); }

    QTimeZone zone_;
    std::string gymCurrency_;
    std::string currency_;
    // Taken once from the store's clock, so all tests within one report measure against the same
    // moment.
    QDateTime now_;
    // The copied rows by table name. The maps below hold further copies of some of them, so a book
    // does not depend on the store once it is built.
    std::map<std::string, std::vector<json>> rows_;
    std::map<std::string, json> members_;
    std::map<long long, json> plans_;
    std::map<std::string, json> subscriptions_;
    std::map<std::string, json> dailyEntries_;
    // Payments some reversal took back.
    std::set<std::string> reversedPayments_;
    // When each subscription was sold: its first payment that is no reversal.
    std::map<std::string, QDateTime> soldAt_;
    // The payments of each daily entry, reversals left out.
    std::map<std::string, std::vector<json>> entryPayments_;
};

// A "YYYY-MM-DD" query value; none when absent or not a day.
std::optional<QDate> queryDay(const httplib::Request& req, const char* key)
{
    if (!req.has_param(key)) return std::nullopt;
    const std::string text = req.get_param_value(key);
    // The length is fixed before parsing, so a day followed by a time or by other text is refused
    // and not cut down to its date.
    if (text.size() != 10) return std::nullopt;
    const QDate d = QDate::fromString(QString::fromStdString(text), Qt::ISODate);
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::optional<long long> queryCount(const httplib::Request& req, const char* key, long long def)
{
    // An absent value gives the default and a malformed one gives none, so that the route can
    // refuse the second without mistaking it for the first.
    if (!req.has_param(key)) return def;
    const std::string text = req.get_param_value(key);
    // Up to four digits, so 9999 is the largest count and stoll cannot overflow. A sign or a space
    // is refused, and 0 is accepted.
    if (text.empty() || text.size() > 4
        || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

void refuseReportQuery(const httplib::Request& req, httplib::Response& res, const char* field)
{
    // The field name is the key in the details, with a list of messages as its value, so a client
    // can show the message beside the right input.
    sendError(res, 422, "validation_failed", t(req, kBadReportQuery), {{field, {t(req, kInvalidValue)}}});
}

// The widest range each granularity answers: points enough for any chart of the desk
// (a day per point up to a year, a month per point up to ten years, a year per point up
// to fifty).
bool revenueRangeAllowed(const QDate& from, const QDate& to, const std::string& granularity)
{
    // daysTo leaves out the first day, so fewer than 366 steps allow 366 points: 1 January to 31
    // December 2024 is 365 steps and passes.
    if (granularity == "day") return from.daysTo(to) < 366;
    // Counts the months touched, both ends included: November 2023 to February 2024 is 12 + 2 - 11
    // + 1 = 4.
    const int months = (to.year() - from.year()) * 12 + to.month() - from.month() + 1;
    if (granularity == "month") return months <= 120;
    return to.year() - from.year() + 1 <= 50;
}

}  // namespace

void DevServer::reportRoutes(const std::string& base)
{
    httplib::Server& http = *m_http;

    // The owner's book of the gym in the asked currency, its rows copied under the
    // server's lock (statuses settled first); none when answered already. The figures
    // are worked out after the lock is let go.
    auto book = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<ReportBook> {
        std::lock_guard lock(m_mutex);
        // The role is checked again although the routes did so first, because the lock was let go
        // in between. It also gives the user id that leads to the gym.
        const auto caller = ownerCaller(req, res);
        if (!caller) return std::nullopt;
        m_sync->settle();
        const std::string currency = req.has_param("currency") ? req.get_param_value("currency") : std::string();
        // The book is built while the guard still holds the lock, so its tables come from one
        // state of the store. The guard is released as the function returns.
        return ReportBook(*m_sync, gymOf(caller->userId), currency);
    };
    // The inclusive days of from and to; none when answered already.
    auto range = [](const httplib::Request& req, httplib::Response& res) -> std::optional<std::pair<QDate, QDate>> {
        const auto from = queryDay(req, "from");
        const auto to = queryDay(req, "to");
        if (!from || !to || *to < *from) {
            // Blames "from" when it is missing or unreadable. Otherwise the fault is put on "to",
            // which also covers an end before the start.
            refuseReportQuery(req, res, from ? "to" : "from");
            return std::nullopt;
        }
        return std::make_pair(*from, *to);
    };
    // Only the owner learns whether a query reads: the role is checked first.
    auto owner = [this](const httplib::Request& req, httplib::Response& res) {
        // The lock is held for this check only. book takes it for itself, so the two are called
        // one after the other and not one inside the other.
        std::lock_guard lock(m_mutex);
        return ownerCaller(req, res).has_value();
    };

    // The helpers above are locals of this function, while the handlers run long after it has
    // returned. They are therefore captured by copy here and in the routes below; a capture by
    // reference would dangle.
    http.Get(base + "/reports/summary", [=](const httplib::Request& req, httplib::Response& res) {
        if (!owner(req, res)) return;
        const auto days = range(req, res);
        if (!days) return;
        const auto b = book(req, res);
        if (!b) return;
        sendData(res, b->summary(days->first, days->second));
    });

    http.Get(base + "/reports/revenue", [=](const httplib::Request& req, httplib::Response& res) {
        if (!owner(req, res)) return;
        // There is no default: a missing parameter reads as empty text and is refused like any
        // unknown word.
        const std::string granularity = req.get_param_value("granularity");
        if (granularity != "day" && granularity != "month" && granularity != "year")
            return refuseReportQuery(req, res, "granularity");
        const auto days = range(req, res);
        if (!days) return;
        // Checked before the book is built, so a range that is too wide costs neither the copy of
        // the rows nor the making of the points.
        if (!revenueRangeAllowed(days->first, days->second, granularity)) return refuseReportQuery(req, res, "to");
        const auto b = book(req, res);
        if (!b) return;
        sendJson(res, 200, b->revenue(days->first, days->second, granularity));
    });

    http.Get(base + "/reports/cash-book", [=](const httplib::Request& req, httplib::Response& res) {
        if (!owner(req, res)) return;
        const auto day = queryDay(req, "date");
        if (!day) return refuseReportQuery(req, res, "date");
        const auto b = book(req, res);
        if (!b) return;
        // Written without sendJson, whose parameter is plain json: converting to it would sort the
        // keys and lose the order of by_user.
        res.status = 200;
        res.set_content(b->cashBook(*day).dump(), "application/json");
    });

    http.Get(base + "/reports/frequent-guests", [=](const httplib::Request& req, httplib::Response& res) {
        if (!owner(req, res)) return;
        const std::string month = req.get_param_value("month");
        // The month is read as its first day: "2024-03" becomes "2024-03-01". The length check on
        // the next line keeps out longer or shorter texts.
        const QDate first = QDate::fromString(QString::fromStdString(month + "-01"), Qt::ISODate);
        if (month.size() != 7 || !first.isValid()) return refuseReportQuery(req, res, "month");
        // Without "min", a guest is listed from the fourth visit of the month on.
        const auto minimum = queryCount(req, "min", 4);
        if (!minimum) return refuseReportQuery(req, res, "min");
        const auto b = book(req, res);
        if (!b) return;
        sendJson(res, 200, b->frequentGuests(first, *minimum));
    });

    http.Get(base + "/reports/custom-prices", [=](const httplib::Request& req, httplib::Response& res) {
        if (!owner(req, res)) return;
        const auto days = range(req, res);
        if (!days) return;
        const auto b = book(req, res);
        if (!b) return;
        sendData(res, b->customPrices(days->first, days->second));
    });

    http.Get(base + "/reports/expiring", [=](const httplib::Request& req, httplib::Response& res) {
        if (!owner(req, res)) return;
        // A week ahead unless the request says otherwise. With 0 the limit is this very moment, so
        // nothing that still runs can match.
        const auto days = queryCount(req, "days", 7);
        if (!days) return refuseReportQuery(req, res, "days");
        const auto b = book(req, res);
        if (!b) return;
        sendData(res, b->expiring(*days));
    });

    http.Get(base + "/reports/inactive", [=](const httplib::Request& req, httplib::Response& res) {
        if (!owner(req, res)) return;
        // Two weeks without a visit unless the request says otherwise.
        const auto days = queryCount(req, "days", 14);
        if (!days) return refuseReportQuery(req, res, "days");
        const auto b = book(req, res);
        if (!b) return;
        sendData(res, b->inactive(*days));
    });
}

}  // namespace korvane::devserver
