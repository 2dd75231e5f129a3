/*
 * Stores the gym's rows as JSON documents in one records table and answers the devices' push and
 * pull from it. Each put or remove takes the next number of one shared counter as the row's seq;
 * pull sends what lies above the seq in the device's cursor. push runs its operations through
 * apply in one transaction and keeps each answer under its op id, so a repeated operation is
 * answered without being done again. Subscriptions also get a due time, from which settle, run at
 * the start of pull, corrects the statuses the clock has changed. seed, settle and push open their
 * own transaction, so none may run inside another.
 */
#include "dev_sync.h"
#include "dev_sqlite.h"

#include "app/subscriptions/core/membership_state.h"

#include <QList>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>

namespace korvane::devserver {

using nlohmann::json;

namespace {

// Seed values: "now", "now+30d", "now-5d" for times; digits for numbers of the
// numeric fields; true/false; anything else is text.
json seedValue(const std::string& key, const std::string& value, std::chrono::system_clock::time_point now)
{
    // Values under other keys stay text, so a phone number keeps its leading zero. "id" is not
    // listed: most ids are text, and seed turns a plan's id into a number itself.
    static const std::set<std::string> numeric{"id_number",    "duration_days", "price",      "sort_order",
                                               "plan_id",      "price_paid",    "list_price", "frozen_days_total",
                                               "performed_by", "amount"};
    if (value == "true") return true;
    if (value == "false") return false;
    // The prefix decides, whatever the key: a value beginning with "now" is read as a time or
    // refused.
    if (value.rfind("now", 0) == 0) {
        long long days = 0;
        if (value.size() > 3) {
            if (value.back() != 'd') throw std::runtime_error(key + ": expected now, now+Nd or now-Nd");
            // For "now+30d" (7 characters) this takes 3 characters from position 3, "+30", and
            // stoll reads the sign; "now-5d" gives -5.
            days = std::stoll(value.substr(3, value.size() - 4));
        }
        return isoAt(now + std::chrono::hours(24 * days));
    }
    if (numeric.count(key)) return std::stoll(value);
    return value;
}

// The key a row is stored under: the number 7 and the text "7" both give "7". Anything else gives
// an empty string, which callers treat as a missing id.
std::string idOf(const json& v)
{
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return {};
}

// A missing key, a null and a value that is not text all give the default, so callers need no type
// checks of their own.
std::string textOr(const json& o, const char* key, const std::string& def)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : def;
}

json without(json o, const char* key)
{
    o.erase(key);
    return o;
}

// A plan as the plan routes and the pull send it: every key, with the defaults of a
// plan that never set them.
json normalizedPlan(json p)
{
    // Only absent keys are filled in; a stored null stays null.
    if (!p.contains("currency")) p["currency"] = nullptr;
    if (!p.contains("is_active")) p["is_active"] = true;
    if (!p.contains("sort_order")) p["sort_order"] = 0;
    if (!p.contains("audience")) p["audience"] = "all";
    if (!p.contains("updated_at")) p["updated_at"] = nullptr;
    return p;
}

// A number written with a fraction, such as 5.0, is parsed as floating point and so refused even
// when it is whole.
bool isNonNegativeInteger(const json& v)
{
    return v.is_number_integer() && v.get<long long>() >= 0;
}

// The first refused field of a plan body, checked in the order the form shows them.
std::optional<SyncStore::PlanFieldError> planFieldError(const json& body, bool creating)
{
    // Turns one check into an error or none. An absent key is an error only while creating, and
    // only for the four required fields; otherwise it passes, whatever `ok` says.
    auto refused = [&](const char* key, bool ok) -> std::optional<SyncStore::PlanFieldError> {
        if (!body.contains(key)) {
            if (creating
                && (std::string(key) == "name" || std::string(key) == "type" || std::string(key) == "duration_days"
                    || std::string(key) == "price"))
                return SyncStore::PlanFieldError{key, "required"};
            return std::nullopt;
        }
        if (!ok) return SyncStore::PlanFieldError{key, "invalid"};
        return std::nullopt;
    };
    const json none;
    const json& name = body.contains("name") ? body["name"] : none;
    bool nameOk = false;
    if (name.is_string()) {
        const std::string n = name.get<std::string>();
        // The limit counts bytes of the untrimmed name, not letters: 200 bytes hold 100 letters of
        // a script that takes two bytes each in UTF-8.
        nameOk = n.find_first_not_of(" \t\r\n") != std::string::npos && n.size() <= 200;
    }
    // Call these lambdas only after body.contains: the body is const, and operator[] on a const
    // object must not be given a missing key.
    const auto typeOk = [&] {
        const json& v = body["type"];
        return v.is_string() && (v == "membership" || v == "daily");
    };
    const auto audienceOk = [&] {
        const json& v = body["audience"];
        return v.is_string() && (v == "all" || v == "female" || v == "male");
    };
    const auto durationOk = [&] {
        const json& v = body["duration_days"];
        return v.is_number_integer() && v.get<long long>() >= 1 && v.get<long long>() <= 3660;
    };
    if (auto e = refused("name", nameOk)) return e;
    // An update is not checked for type and duration_days because updatePlan does not write them;
    // sent there, they have no effect.
    if (creating) {
        if (auto e = refused("type", body.contains("type") && typeOk())) return e;
        if (auto e = refused("duration_days", body.contains("duration_days") && durationOk())) return e;
    }
    if (auto e = refused("price", body.contains("price") && isNonNegativeInteger(body["price"]))) return e;
    if (auto e = refused("sort_order", body.contains("sort_order") && isNonNegativeInteger(body["sort_order"])))
        return e;
    if (auto e = refused("audience", body.contains("audience") && audienceOk())) return e;
    // Not looked at while creating, since createPlan makes the plan active whatever the body says.
    if (!creating) {
        if (auto e = refused("is_active", body.contains("is_active") && body["is_active"].is_boolean())) return e;
    }
    return std::nullopt;
}

// Strips spaces, tabs and line breaks at both ends; "  Gold " has its first letter at 2 and its
// last at 5, so 4 characters are kept. Text of blanks alone gives an empty string.
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Milliseconds since the epoch of an ISO-8601 UTC text ("2026-12-16T10:24:09.123Z", any
// number of fraction digits); none when it does not read.
std::optional<long long> isoMillis(const std::string& text)
{
    std::tm tm{};
    int consumed = 0;
    // %n does not count as a field, so 6 means every part was read; `consumed` then points just
    // behind the seconds.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed)
        != 6)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    long long ms = 0;
    std::size_t at = static_cast<std::size_t>(consumed);
    if (at < text.size() && text[at] == '.') {
        int digits = 0;
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            // Only the first three digits count, the rest are skipped: ".123456" gives 123. The
            // loop below pads short fractions, so ".5" gives 500.
            if (digits++ < 3) ms = ms * 10 + (text[at] - '0');
        }
        for (; digits < 3; ++digits) ms *= 10;
    }
    // Only UTC marked with Z is read; a text with an offset such as "+02:00", or with no zone,
    // gives none.
    if (at >= text.size() || text[at] != 'Z') return std::nullopt;
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    return static_cast<long long>(timegm(&tm)) * 1000 + ms;
}

std::string isoFromMillis(long long ms)
{
    return isoAt(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
}

// Whole days of a freeze, any part of a day counting as one, as the desk counts them.
long long frozenDays(long long frozenAtMs, long long resumedAtMs)
{
    // Adding 86,399 before dividing rounds up: 25 hours are 90,000 seconds and give 176,399 /
    // 86,400 = 2 days, while exactly 24 hours stay 1. Parts of a second are dropped first, and a
    // resume at or before the freeze gives 0.
    const long long seconds = (resumedAtMs - frozenAtMs) / 1000;
    return seconds <= 0 ? 0 : (seconds + 86'399) / 86'400;
}

// Days here are a fixed 24 hours of UTC, with no daylight saving.
constexpr long long kDayMs = 86'400'000LL;

// The status a subscription's dates give at `nowMs`, by the desk's own rule; without a
// start it is never upcoming.
std::string statusOf(std::optional<long long> startMs, long long endMs, int window, long long nowMs)
{
    using db::DateTime;
    const std::optional<DateTime> start = startMs ? std::optional(DateTime::fromMsUtc(*startMs)) : std::nullopt;
    const db::SubscriptionStatus status =
        subscriptions::subscriptionStatusOf(DateTime::fromMsUtc(endMs), window, DateTime::fromMsUtc(nowMs), start);
    return db::enumName(status).toStdString();
}

// When the clock alone next changes the status of a subscription stored at `nowMs`:
// its start, the start of its expiring window, its end. None for a frozen or cancelled
// one, whose status only an operation changes.
std::optional<long long> nextStatusChange(const json& row, int window, long long nowMs)
{
    const std::string status = textOr(row, "status", "");
    // A null due time keeps the row out of settle until some operation writes it again.
    if (status == "frozen" || status == "cancelled") return std::nullopt;
    const auto start = isoMillis(textOr(row, "starts_at", ""));
    const auto end = isoMillis(textOr(row, "ends_at", ""));
    if (!start || !end) return std::nullopt;
    std::optional<long long> next;
    // With a start on 1 March, an end on 31 March and a window of 2, a row stored on 10 March is
    // next due on 29 March, and one stored on 30 March on 31 March. Only moments strictly after
    // now count, so a row just settled is not due again at once, and one past its end gets none.
    for (const long long at : {*start, *end - window * kDayMs, *end}) {
        if (at > nowMs && (!next || at < *next)) next = at;
    }
    return next;
}

// `field` of a row moved later by `days`; left as it is when it does not read.
void shiftDate(json& row, const char* field, long long days)
{
    const auto at = isoMillis(textOr(row, field, ""));
    if (at) row[field] = isoFromMillis(*at + days * kDayMs);
}

// A refusal is an ordinary result, not an exception: push stores it and goes on with the next
// operation.
json rejected(const std::string& reason)
{
    return {{"status", "rejected"}, {"reason", reason}};
}

// `adjusted` carries the values the server stored where they may differ from what the device sent,
// such as a filled-in time.
json applied(json adjusted = json::object())
{
    return {{"status", "applied"}, {"adjusted", std::move(adjusted)}};
}

}  // namespace

SyncStore::SyncStore(sqlite3* db) : m_db(db), m_clock([] { return std::chrono::system_clock::now(); })
{
    // Deleted rows stay with their flag set, so pull can tell devices about them. The creating
    // statements here all do nothing when the table or index exists, so reopening a file keeps its
    // data.
    exec(R"(CREATE TABLE IF NOT EXISTS records(
        tbl TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, seq INTEGER NOT NULL,
        deleted INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(tbl, id)))");
    // Serves pull, which selects and sorts by seq.
    exec("CREATE INDEX IF NOT EXISTS records_seq ON records(seq)");
    // The answers push has given, kept so that an operation sent twice is not applied twice.
    exec(R"(CREATE TABLE IF NOT EXISTS sync_ops(
        op_id TEXT PRIMARY KEY, device_id TEXT, result TEXT NOT NULL, applied_at TEXT NOT NULL))");
    // Holds "seq", the order of writes to records, and "member_number", from which membership
    // numbers are made.
    exec("CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    // When each subscription's stored status next changes by the clock alone (null: never).
    exec("CREATE TABLE IF NOT EXISTS status_due(id TEXT PRIMARY KEY, due_ms INTEGER)");
    exec("CREATE INDEX IF NOT EXISTS status_due_at ON status_due(due_ms)");
    exec(R"(CREATE TABLE IF NOT EXISTS plan_price_history(
        id INTEGER PRIMARY KEY AUTOINCREMENT, plan_id INTEGER NOT NULL, old_price INTEGER NOT NULL,
        new_price INTEGER NOT NULL, changed_by INTEGER NOT NULL, changed_at TEXT NOT NULL))");
}

void SyncStore::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// The store takes its time from here rather than from the system, so a clock set by setClock moves
// dates and statuses together.
std::chrono::system_clock::time_point SyncStore::now() const
{
    return m_clock();
}

std::string SyncStore::nowText() const
{
    return isoAt(now());
}

// The number of days before its end at which a subscription counts as expiring, worked out from
// the first gym's reminder days. 2 and 1 serve when no list is stored.
int SyncStore::expiringWindow()
{
    QList<qint64> days{2, 1};
    Stmt q(m_db, "SELECT settings FROM gyms ORDER BY id LIMIT 1");
    if (q.step()) {
        // Parsing without exceptions turns broken text into a value that is not an object, which
        // leaves the defaults in place.
        const json settings = json::parse(q.text(0), nullptr, false);
        const json listed = settings.is_object() ? settings.value("reminder_days_before", json()) : json();
        if (listed.is_array()) {
            // A stored list replaces the defaults completely, even when it is empty; entries that
            // are not integers are passed over.
            days.clear();
            for (const json& d : listed) {
                if (d.is_number_integer()) days.append(d.get<long long>());
            }
        }
    }
    return subscriptions::expiringWindowOf(days);
}

// Must follow each write of a subscription, since its dates or status may have moved the due time.
// Even a null is written as a row: having no row at all is how settle knows a subscription it has
// not seen yet.
void SyncStore::writeStatusDue(const std::string& id, const json& data, int window)
{
    Stmt q(m_db,
           "INSERT INTO status_due(id, due_ms) VALUES(?, ?) ON CONFLICT(id) DO UPDATE SET due_ms = excluded.due_ms");
    q.bind(1, id);
    // isoMillis reads what nowText writes, so the dereference holds, and now is cut to whole
    // milliseconds like the stored dates.
    if (const auto due = nextStatusChange(data, window, *isoMillis(nowText())))
        q.bind(2, *due);
    else
        q.bindNull(2);
    q.step();
}

// Operations store subscriptions through this and not through put, which would leave the old due
// time standing. seed does use put, and settle picks its rows up because they have no due row.
void SyncStore::putSubscription(const std::string& id, const json& data)
{
    put("subscriptions", id, data);
    writeStatusDue(id, data, expiringWindow());
}

// Brings stored statuses up to the present. Nothing runs in the background: a status that time has
// changed stays as stored until this is called, and then goes out as an ordinary changed row.
void SyncStore::settle()
{
    // One instant serves the whole pass, so two rows with the same dates cannot settle
    // differently.
    const std::string now = nowText();
    const long long nowMs = *isoMillis(now);
    std::vector<std::string> due;
    {
        // Rows never settled (seeded, or stored before statuses were kept), then those due.
        Stmt q(m_db,
               "SELECT r.id FROM records r LEFT JOIN status_due d ON d.id = r.id"
               " WHERE r.tbl = 'subscriptions' AND r.deleted = 0 AND d.id IS NULL"
               " UNION SELECT id FROM status_due WHERE due_ms IS NOT NULL AND due_ms <= ?");
        q.bind(1, nowMs);
        while (q.step()) due.push_back(q.text(0));
    }
    // The usual case: no transaction is opened and no number taken.
    if (due.empty()) return;
    const int window = expiringWindow();
    exec("BEGIN");
    try {
        for (const std::string& id : due) {
            std::optional<json> row = get("subscriptions", id);
            // The subscription was deleted; without dropping its due row, every later pass would
            // find it again.
            if (!row) {
                Stmt drop(m_db, "DELETE FROM status_due WHERE id = ?");
                drop.bind(1, id);
                drop.step();
                continue;
            }
            const std::string status = textOr(*row, "status", "");
            const auto start = isoMillis(textOr(*row, "starts_at", ""));
            const auto end = isoMillis(textOr(*row, "ends_at", ""));
            if (status != "frozen" && status != "cancelled" && start && end) {
                const std::string settled = statusOf(*start, *end, window, nowMs);
                // Only a status that really changed is written. Writing the rest would give them
                // new seq numbers and send unchanged rows to every device again.
                if (settled != status) {
                    (*row)["status"] = settled;
                    (*row)["updated_at"] = now;
                    put("subscriptions", id, *row);
                }
            }
            // Needed even when the status stayed the same: it moves the due time past now or to
            // null, otherwise the row would come up at every call.
            writeStatusDue(id, *row, window);
        }
        exec("COMMIT");
    } catch (...) {
        exec("ROLLBACK");
        throw;
    }
}

void SyncStore::expiringWindowChanged()
{
    // 0 lies before any present time, so the next settle works these rows out again with the new
    // window. Null ones are left: a frozen, cancelled or ended subscription does not depend on the
    // window.
    exec("UPDATE status_due SET due_ms = 0 WHERE due_ms IS NOT NULL");
}

void SyncStore::rewritePlanCurrency(const std::string& currency)
{
    // Changes are collected first and written after the query is closed, so it never walks over
    // rows that are being rewritten.
    std::vector<std::pair<std::string, json>> changed;
    {
        Stmt q(m_db, "SELECT id, data FROM records WHERE tbl = 'plans' AND deleted = 0");
        while (q.step()) {
            json p = json::parse(q.text(1));
            // Archived plans keep the currency they were sold in.
            if (p.contains("archived_at") && !p["archived_at"].is_null()) continue;
            // A plan already in this currency is skipped, so it takes no new seq and is not sent
            // again.
            if (p.value("currency", json()) == json(currency)) continue;
            p["currency"] = currency;
            changed.emplace_back(q.text(0), std::move(p));
        }
    }
    for (const auto& [id, p] : changed) put("plans", id, p);
}

void SyncStore::exec(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is SQLite's own memory: it is copied, then freed, before the throw leaves
        // the function.
        const std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("sql: " + message);
    }
}

// Adds one and returns the new value in a single statement; a counter not used before starts at 1.
// Inside a transaction that rolls back, the number is given back too.
long long SyncStore::next(const std::string& counter)
{
    Stmt up(m_db,
            "INSERT INTO counters(name, value) VALUES(?, 1) ON CONFLICT(name) DO UPDATE SET value = value + 1"
            " RETURNING value");
    up.bind(1, counter);
    // The value can be read only after this step has run the insert and stands on the returned
    // row.
    up.step();
    return up.integer(0);
}

// A deleted row counts as missing, though its data is still in the table.
std::optional<json> SyncStore::get(const std::string& table, const std::string& id)
{
    Stmt q(m_db, "SELECT data FROM records WHERE tbl = ? AND id = ? AND deleted = 0");
    q.bind(1, table).bind(2, id);
    if (!q.step()) return std::nullopt;
    return json::parse(q.text(0));
}

// Replaces the whole document, so callers pass every field they want kept. The fresh seq moves the
// row behind every cursor handed out so far, and a deleted id comes back to life. A row changed
// several times is therefore pulled once, in its latest state.
void SyncStore::put(const std::string& table, const std::string& id, const json& data)
{
    Stmt q(m_db,
           "INSERT INTO records(tbl, id, data, seq, deleted) VALUES(?, ?, ?, ?, 0) ON CONFLICT(tbl, id)"
           " DO UPDATE SET data = excluded.data, seq = excluded.seq, deleted = 0");
    q.bind(1, table).bind(2, id).bind(3, data.dump()).bind(4, next("seq"));
    q.step();
}

// Marks the row and gives it a new seq, so pull reports the deletion. The data stays, as pull
// reads the original id from it.
void SyncStore::remove(const std::string& table, const std::string& id)
{
    Stmt q(m_db, "UPDATE records SET deleted = 1, seq = ? WHERE tbl = ? AND id = ?");
    q.bind(1, next("seq")).bind(2, table).bind(3, id);
    q.step();
}

std::optional<std::string> SyncStore::memberWithPhone(const std::string& phone, const std::string& exceptId)
{
    // Members without a phone do not clash with each other.
    if (phone.empty()) return std::nullopt;
    Stmt q(m_db,
           "SELECT id FROM records WHERE tbl = 'members' AND deleted = 0 AND id <> ?"
           " AND json_extract(data, '$.phone') = ?");
    // Leaving out `exceptId` lets a member be saved again with its own number. Phones are compared
    // as exact text, so two spellings of one number count as different.
    q.bind(1, exceptId).bind(2, phone);
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

// Adds the configured rows and the accounts that are not there yet, in one transaction. Rows
// already stored are left as they are, so changes made since the last start survive.
void SyncStore::seed(const std::vector<SeedRecord>& seeds)
{
    exec("BEGIN");
    try {
        for (const auto& s : seeds) {
            json data = json::object();
            for (const auto& [key, value] : s.fields) data[key] = seedValue(key, value, now());
            if (s.table == "plans") {
                // Plan ids are numbers in the data, although the key in the table is text; a plan
                // seed without an id throws here and undoes the whole seeding.
                data["id"] = std::stoll(s.fields.at("id"));
                data = normalizedPlan(data);
            }
            // A sale's mark follows its prices, as for a pushed one.
            if (s.table == "subscriptions" && !data.contains("is_custom_price") && data.contains("price_paid")
                && data.contains("list_price"))
                data["is_custom_price"] = data["price_paid"] != data["list_price"];
            const std::string id = idOf(data["id"]);
            // The deleted flag is left out on purpose of this check: a seeded row that was deleted
            // later must not return at the next start.
            Stmt exists(m_db, "SELECT 1 FROM records WHERE tbl = ? AND id = ?");
            exists.bind(1, s.table).bind(2, id);
            if (exists.step()) continue;
            // Numbered only when added, so a restart takes no number.
            if (s.table == "members" && !data.contains("membership_number")) {
                // The first number given is 1001.
                data["membership_number"] = std::to_string(1000 + next("member_number"));
            }
            data["updated_at"] = nowText();
            put(s.table, id, data);
        }
        // The gym's accounts as the pull's users rows.
        Stmt users(m_db, "SELECT id, name, phone, role, is_active, updated_at FROM users");
        while (users.step()) {
            const std::string id = std::to_string(users.integer(0));
            // An account is copied once; a later change in the users table does not reach this row
            // from here.
            Stmt exists(m_db, "SELECT 1 FROM records WHERE tbl = 'users' AND id = ?");
            exists.bind(1, id);
            if (exists.step()) continue;
            put("users", id,
                {{"id", users.integer(0)},
                 {"name", users.text(1)},
                 {"phone", users.text(2)},
                 {"role", users.text(3)},
                 {"is_active", users.integer(4) != 0},
                 {"updated_at", users.text(5)}});
        }
        exec("COMMIT");
    } catch (...) {
        exec("ROLLBACK");
        throw;
    }
}

// The batch is one transaction with two kinds of failure. A malformed request throws and undoes
// every operation in it; an operation that apply refuses gets a "rejected" result while the others
// stand.
json SyncStore::push(const json& body, const Pusher& pusher)
{
    if (!body.contains("ops") || !body["ops"].is_array()) throw SyncRequestError("ops must be a list");
    const std::string deviceId = textOr(body, "device_id", "");
    json results = json::array();
    exec("BEGIN");
    try {
        for (const json& op : body["ops"]) {
            // Without an op id the answer could not be stored or found again, so the whole batch
            // is refused.
            if (!op.is_object() || !op.contains("op_id") || !op["op_id"].is_string()) {
                throw SyncRequestError("every operation needs an op_id");
            }
            const std::string opId = op["op_id"];
            Stmt seen(m_db, "SELECT result FROM sync_ops WHERE op_id = ?");
            seen.bind(1, opId);
            if (seen.step()) {
                // Already done: the stored answer again, as a duplicate. A refusal stays a refusal.
                json stored = json::parse(seen.text(0));
                if (stored.value("status", "") != "rejected") stored["status"] = "duplicate";
                stored["op_id"] = opId;
                results.push_back(stored);
                continue;
            }
            // A missing payload becomes an empty object, and apply refuses it where it needs
            // fields; a payload of another type is refused before that.
            const json payload = op.value("payload", json::object());
            // The op's own "performed_by" is the device's word; the token says who it is.
            json result =
                payload.is_object() ? apply(op.value("type", ""), payload, pusher) : rejected("invalid_payload");
            // Both are set before the result is stored, so a repeat returns the server time of the
            // first run, not of the repeat.
            result["op_id"] = opId;
            result["server_time"] = nowText();
            // Stored in the same transaction as the rows the operation wrote: either both remain
            // or neither does, and a retry cannot apply it twice.
            Stmt store(m_db, "INSERT INTO sync_ops(op_id, device_id, result, applied_at) VALUES(?, ?, ?, ?)");
            store.bind(1, opId).bind(2, deviceId).bind(3, result.dump()).bind(4, nowText());
            store.step();
            results.push_back(result);
        }
        exec("COMMIT");
    } catch (...) {
        exec("ROLLBACK");
        throw;
    }
    // The cursor is "s" and the highest seq stored, for example "s42", or "s0" while there are no
    // rows.
    Stmt last(m_db, "SELECT COALESCE(MAX(seq), 0) FROM records");
    last.step();
    return {{"results", results}, {"server_time", nowText()}, {"pull_cursor", "s" + std::to_string(last.integer(0))}};
}

// Looks from both sides: at the mark on the payment itself, and for a stored payment that names it
// as the one it reverses.
bool SyncStore::isReversed(const std::string& paymentId, const json& payment)
{
    if (payment.contains("reversed_by_payment_id") && !payment["reversed_by_payment_id"].is_null()) return true;
    Stmt q(m_db,
           "SELECT 1 FROM records WHERE tbl = 'payments' AND deleted = 0"
           " AND json_extract(data, '$.reverses_payment_id') = ? LIMIT 1");
    q.bind(1, paymentId);
    return q.step();
}

// Carries out one operation and returns its result; push owns the transaction. Since a refusal
// does not roll back, each branch must make all its checks before its first put, remove or next,
// or a refused operation would leave half its work behind.
json SyncStore::apply(const std::string& type, const json& payload, const Pusher& pusher)
{
    // Operations of the owner's screens; another role's device cannot have made them.
    static const std::set<std::string> ownerOnly{"subscription.update", "subscription.freeze", "subscription.resume",
                                                 "payment.reverse",     "plan.delete",         "expense.create",
                                                 "expense.update",      "expense.delete"};
    if (ownerOnly.count(type) && pusher.role != "owner") return rejected("forbidden");

    // The id the device chose for the row being made or changed. For a freeze or a reversal it is
    // that new row's own id; the subscription or payment it concerns comes under another key.
    const std::string id = idOf(payload.value("id", json()));
    // Read once, so all rows of one operation carry the same time and the status is worked out for
    // that moment.
    const std::string now = nowText();
    const long long nowMs = *isoMillis(now);
    // A row this operation makes: its performer is the signed-in account.
    auto made = [&](json data) {
        data["updated_at"] = now;
        data["performed_by"] = pusher.userId;
        return data;
    };
    // A row this operation changes keeps whoever made it.
    auto changed = [&](json data) {
        data["updated_at"] = now;
        return data;
    };
    // Stores the payment sent along with a sale as a row of its own, tied to the sale by `link`.
    // Without a usable payment object or id it returns null and writes nothing, and the sale
    // stands without a payment.
    auto storePayment = [&](const json& entry, const char* link, const std::string& linkId) -> json {
        const json payment = entry.value("payment", json());
        if (!payment.is_object() || idOf(payment.value("id", json())).empty()) return json();
        json p = json::object();
        // Only these keys are taken over, so a device cannot set reversal links or a performer
        // through the payment.
        for (const char* key : {"id", "amount", "paid_at", "currency"}) {
            if (payment.contains(key)) p[key] = payment[key];
        }
        p[link] = linkId;
        if (!p.contains("paid_at")) p["paid_at"] = now;
        // The payment's own currency comes first, then that of the sale; with neither, the key
        // stays absent.
        if (!p.contains("currency") && entry.contains("currency")) p["currency"] = entry["currency"];
        if (entry.contains("member_id")) p["member_id"] = entry["member_id"];
        put("payments", idOf(p["id"]), made(p));
        return {{"paid_at", p["paid_at"]}};
    };

    if (type == "member.create" || type == "member.update") {
        if (id.empty()) return rejected("invalid");
        std::optional<json> existing = get("members", id);
        if (type == "member.update" && !existing) return rejected("not_found");
        // When the payload has no phone, the stored one is checked, so an update of other fields
        // still needs a phone that is free.
        const std::string phone = textOr(payload, "phone", existing ? textOr(*existing, "phone", "") : "");
        if (const auto other = memberWithPhone(phone, id)) {
            return {
                {"status", "rejected"}, {"reason", "duplicate"}, {"field", "phone"}, {"existing_member_id", *other}};
        }
        json data = existing.value_or(json::object());
        // A merge: keys the payload does not name keep their stored values.
        for (const auto& [k, v] : payload.items()) data[k] = v;
        // The server numbers members; a device's number is only provisional.
        if (existing && existing->contains("membership_number")) {
            data["membership_number"] = (*existing)["membership_number"];
        } else {
            // Reached only by a member without a number yet; a second create for the same id keeps
            // the first number and uses up none.
            data["membership_number"] = std::to_string(1000 + next("member_number"));
        }
        if (!data.contains("joined_at")) data["joined_at"] = now;
        if (!data.contains("source")) data["source"] = "app";
        // Member rows carry no performer, so the device's value is dropped, and changed() is used
        // below even for a new member.
        data.erase("performed_by");
        put("members", id, changed(data));
        return applied({{"membership_number", data["membership_number"]}});
    }
    if (type == "member.delete") {
        // Deleting a member that is already gone also counts as applied, so two devices may delete
        // the same one; the second takes no seq.
        if (get("members", id)) remove("members", id);
        return applied();
    }
    if (type == "checkin.create") {
        if (id.empty() || !payload.contains("member_id")) return rejected("invalid");
        json data = payload;
        if (!data.contains("checked_in_at")) data["checked_in_at"] = now;
        put("checkins", id, made(data));
        return applied({{"checked_in_at", data["checked_in_at"]}});
    }
    if (type == "daily_entry.create") {
        if (id.empty() || !payload.contains("plan_id")) return rejected("invalid");
        // The payment becomes a row of its own below; left inside the entry it would be stored
        // twice.
        json data = without(payload, "payment");
        if (!data.contains("entered_at")) data["entered_at"] = now;
        put("daily_entries", id, made(data));
        json adjusted{{"entered_at", data["entered_at"]}};
        const json paid = storePayment(payload, "daily_entry_id", id);
        // The payment's time is reported only when a payment was really stored.
        if (!paid.is_null()) adjusted["payment"] = paid;
        return applied(adjusted);
    }
    if (type == "subscription.create") {
        if (id.empty() || !payload.contains("member_id") || !payload.contains("plan_id")) return rejected("invalid");
        // The desk sends the start and the price only; the end, the list price, the
        // custom-price mark and the status follow from the plan, as the desk worked them out.
        const std::optional<json> plan = get("plans", idOf(payload["plan_id"]));
        // Only a deleted plan is missing here. An archived one is still found, so a sale made
        // before the device heard of the archiving goes through.
        if (!plan) return rejected("plan_not_found");
        const json duration = plan->value("duration_days", json());
        // Without a duration of at least a day no end can be worked out, so the plan counts as
        // unusable.
        if (!duration.is_number_integer() || duration.get<long long>() < 1) return rejected("plan_not_found");
        const long long listPrice =
            plan->value("price", json(0)).is_number_integer() ? (*plan)["price"].get<long long>() : 0;
        // No price sent means the list price, which is then not a custom one.
        const json price = payload.value("price_paid", json(listPrice));
        if (!price.is_number_integer()) return rejected("invalid");
        const long long pricePaid = price.get<long long>();
        const bool custom = pricePaid != listPrice;
        // The owner may set any price; staff only when the gym allows it. At the list price no
        // permission is needed.
        if (custom && pusher.role != "owner" && !pusher.staffCanOverridePrice) return rejected("forbidden");
        if (pricePaid < 0) return rejected("invalid");
        const std::string startsAt = textOr(payload, "starts_at", now);
        const auto startMs = isoMillis(startsAt);
        if (!startMs) return rejected("invalid");
        // A 30-day plan started on 1 March at 10:00 UTC ends on 31 March at 10:00 UTC.
        const long long endMs = *startMs + duration.get<long long>() * kDayMs;
        json data{{"id", id},
                  {"member_id", payload["member_id"]},
                  {"plan_id", payload["plan_id"]},
                  {"price_paid", pricePaid},
                  {"list_price", listPrice},
                  {"is_custom_price", custom},
                  {"starts_at", startsAt},
                  {"ends_at", isoFromMillis(endMs)},
                  {"status", statusOf(*startMs, endMs, expiringWindow(), nowMs)},
                  {"frozen_days_total", 0}};
        // The currency of the sale wins over that of the plan.
        if (payload.contains("currency")) {
            data["currency"] = payload["currency"];
        } else if (plan->contains("currency")) {
            data["currency"] = (*plan)["currency"];
        }
        putSubscription(id, made(data));
        json adjusted{{"starts_at", data["starts_at"]}, {"ends_at", data["ends_at"]}};
        const json paid = storePayment(payload, "subscription_id", id);
        if (!paid.is_null()) adjusted["payment"] = paid;
        return applied(adjusted);
    }
    if (type == "subscription.update") {
        // This is a copy: the refusals further down may follow edits to it, because nothing is
        // stored before putSubscription.
        std::optional<json> existing = get("subscriptions", id);
        if (!existing) return rejected("not_found");
        if (textOr(*existing, "status", "") == "cancelled") return rejected("not_editable");
        for (const char* key : {"starts_at", "ends_at"}) {
            if (!payload.contains(key)) continue;
            const auto at = isoMillis(textOr(payload, key, ""));
            if (!at) return rejected("invalid");
            (*existing)[key] = payload[key];
        }
        // Changing the plan moves no dates and no price; a new end has to be sent as ends_at.
        if (payload.contains("plan_id")) {
            if (!payload["plan_id"].is_number_integer()) return rejected("invalid");
            (*existing)["plan_id"] = payload["plan_id"];
        }
        const auto startMs = isoMillis(textOr(*existing, "starts_at", ""));
        const auto endMs = isoMillis(textOr(*existing, "ends_at", ""));
        if (!startMs || !endMs) return rejected("invalid");
        // Compared after merging, so sending only one date is checked against the other stored
        // one. Equal dates are allowed.
        if (*endMs < *startMs) return rejected("end_before_start");
        // A frozen subscription stays frozen; the price and its payments stay as sold.
        if (textOr(*existing, "status", "") != "frozen")
            (*existing)["status"] = statusOf(*startMs, *endMs, expiringWindow(), nowMs);
        putSubscription(id, changed(*existing));
        return applied({{"starts_at", (*existing)["starts_at"]}, {"ends_at", (*existing)["ends_at"]}});
    }
    if (type == "subscription.freeze") {
        const std::string subscriptionId = textOr(payload, "subscription_id", "");
        std::optional<json> subscription = get("subscriptions", subscriptionId);
        if (id.empty() || !subscription) return rejected("not_found");
        // A reversed sale stays cancelled: a freeze would bring it back.
        if (textOr(*subscription, "status", "") == "cancelled") return rejected("not_freezable");
        json data{{"id", id},
                  {"subscription_id", subscriptionId},
                  {"frozen_at", payload.value("frozen_at", json(now))},
                  {"reason", payload.value("reason", json())}};
        // The end date does not move yet: the length of the freeze is known only when it is
        // resumed.
        put("subscription_freezes", id, made(data));
        (*subscription)["status"] = "frozen";
        // With the status frozen the due time becomes null, so the clock leaves the subscription
        // alone until it is resumed.
        putSubscription(subscriptionId, changed(*subscription));
        return applied({{"frozen_at", data["frozen_at"]}});
    }
    if (type == "subscription.resume") {
        const std::string subscriptionId = textOr(payload, "subscription_id", "");
        std::optional<json> subscription = get("subscriptions", subscriptionId);
        if (!subscription) return rejected("not_found");
        const std::string resumedAt = textOr(payload, "resumed_at", now);
        const auto resumedMs = isoMillis(resumedAt);
        if (!resumedMs) return rejected("invalid");
        // json_extract gives SQL NULL both for a missing resumed_at and for a stored null, so
        // either means the freeze is still open.
        Stmt open(m_db,
                  "SELECT id FROM records WHERE tbl = 'subscription_freezes' AND deleted = 0"
                  " AND json_extract(data, '$.subscription_id') = ? AND json_extract(data, '$.resumed_at') IS NULL");
        open.bind(1, subscriptionId);
        std::vector<std::string> freezes;
        while (open.step()) freezes.push_back(open.text(0));
        if (freezes.empty()) return rejected("not_frozen");
        // The frozen days move the end, as they do on the desk that resumed it.
        long long days = 0;
        for (const auto& f : freezes) {
            json freeze = *get("subscription_freezes", f);
            const auto frozenMs = isoMillis(textOr(freeze, "frozen_at", ""));
            const long long d = frozenMs ? frozenDays(*frozenMs, *resumedMs) : 0;
            // Several open freezes cover the same stretch of time, so the longest counts and not
            // the sum: 3 and 5 days move the end by 5.
            days = std::max(days, d);
            freeze["resumed_at"] = resumedAt;
            freeze["days"] = d;
            put("subscription_freezes", f, changed(freeze));
        }
        // The end before the move, since later subscriptions are compared with it.
        const auto oldEnd = isoMillis(textOr(*subscription, "ends_at", ""));
        if (days > 0 && oldEnd) {
            // The member's later subscriptions keep their place behind this one.
            Stmt later(m_db,
                       "SELECT id FROM records WHERE tbl = 'subscriptions' AND deleted = 0 AND id <> ?"
                       " AND json_extract(data, '$.member_id') = ?");
            later.bind(1, subscriptionId).bind(2, textOr(*subscription, "member_id", ""));
            std::vector<std::string> ids;
            while (later.step()) ids.push_back(later.text(0));
            for (const auto& other : ids) {
                json row = *get("subscriptions", other);
                const auto start = isoMillis(textOr(row, "starts_at", ""));
                // Only those starting at or after the old end move. With an end of 31 March and 5
                // frozen days, one starting on 31 March now starts on 5 April, while one that
                // overlapped keeps its dates.
                if (textOr(row, "status", "") == "cancelled" || !start || *start < *oldEnd) continue;
                shiftDate(row, "starts_at", days);
                shiftDate(row, "ends_at", days);
                putSubscription(other, changed(row));
            }
            shiftDate(*subscription, "ends_at", days);
            (*subscription)["frozen_days_total"] = subscription->value("frozen_days_total", 0LL) + days;
        }
        // Without its start, as the desk works it out: a resumed subscription is never
        // upcoming. A reversed one stays cancelled.
        const auto newEnd = isoMillis(textOr(*subscription, "ends_at", ""));
        // Worked out for the server's present, not for resumed_at, so a resume that arrives after
        // the new end gives the status of that later moment. It also takes the row out of
        // "frozen", which makes the clock's rule apply again.
        if (textOr(*subscription, "status", "") != "cancelled" && newEnd)
            (*subscription)["status"] = statusOf(std::nullopt, *newEnd, expiringWindow(), nowMs);
        putSubscription(subscriptionId, changed(*subscription));
        return applied();
    }
    if (type == "payment.reverse") {
        const std::string originalId = textOr(payload, "payment_id", "");
        std::optional<json> original = get("payments", originalId);
        if (id.empty() || !original) return rejected("not_found");
        // Only money that came in can go back, and only once: a reversal itself, or a
        // payment some reversal already names, is refused.
        const json amount = original->value("amount", json(0));
        // A reversal has a negative amount and names a payment, so it fails this check twice over.
        if (!amount.is_number_integer() || amount.get<long long>() <= 0
            || !textOr(*original, "reverses_payment_id", "").empty() || isReversed(originalId, *original))
            return rejected("not_reversible");
        // A payment of 500 gets a row of -500: the two add up to nothing and both stay on record.
        json reversal{
            {"id", id},
            {"amount", -amount.get<long long>()},
            {"paid_at", payload.contains("paid_at") && payload["paid_at"].is_string() ? payload["paid_at"] : json(now)},
            {"reverses_payment_id", originalId},
            {"reversal_reason", payload.value("reason", json())}};
        // The links are copied so that the reversal is found under the same member and sale as the
        // original.
        for (const char* link : {"member_id", "subscription_id", "daily_entry_id", "currency"}) {
            if (original->contains(link)) reversal[link] = (*original)[link];
        }
        put("payments", id, made(reversal));
        (*original)["reversed_by_payment_id"] = id;
        (*original)["reversal_reason"] = reversal["reversal_reason"];
        // The original is marked as well, so a device that pulls it sees that it was reversed, and
        // by which payment.
        put("payments", originalId, changed(*original));
        // A reversed sale takes its subscription with it.
        const std::string subscriptionId = textOr(*original, "subscription_id", "");
        // A payment that was not for a subscription gives an empty id here, finds no row and
        // leaves subscriptions alone.
        if (std::optional<json> subscription = get("subscriptions", subscriptionId)) {
            (*subscription)["status"] = "cancelled";
            putSubscription(subscriptionId, changed(*subscription));
        }
        return applied();
    }
    if (type == "plan.delete") {
        const json planId = payload.value("id", json());
        if (!planId.is_number_integer()) return rejected("invalid");
        std::optional<json> plan = get("plans", idOf(planId));
        if (!plan) return rejected("not_found");
        // A plan nothing was sold with goes for good; a used one is only archived.
        Stmt used(m_db,
                  "SELECT 1 FROM records WHERE tbl IN ('subscriptions', 'daily_entries') AND deleted = 0"
                  " AND json_extract(data, '$.plan_id') = ? LIMIT 1");
        // Bound as a number because json_extract gives a number for a numeric plan_id, and SQLite
        // does not hold 7 equal to the text "7" in this comparison.
        used.bind(1, planId.get<long long>());
        if (!used.step()) {
            remove("plans", idOf(planId));
            return applied();
        }
        (*plan)["archived_at"] = now;
        (*plan)["is_active"] = false;
        (*plan)["updated_at"] = now;
        // An archived plan is still an undeleted row, so old sales find it and rewritePlanCurrency
        // passes it by.
        put("plans", idOf(planId), *plan);
        return applied();
    }
    if (type == "expense.create" || type == "expense.update") {
        if (id.empty()) return rejected("invalid");
        std::optional<json> existing = get("expenses", id);
        if (type == "expense.update" && !existing) return rejected("not_found");
        // An edit never changes the currency nor who recorded the expense.
        json data = existing.value_or(json{{"id", id}});
        // Other keys in the payload are ignored, so a device cannot slip a performer in here.
        for (const char* key : {"amount", "category", "note", "spent_at", "currency"}) {
            if (payload.contains(key) && (type == "expense.create" || std::string(key) != "currency"))
                data[key] = payload[key];
        }
        if (!data.contains("spent_at")) data["spent_at"] = now;
        // The performer is set only when the row is new; a create for an id already stored keeps
        // the first one.
        put("expenses", id, existing ? changed(data) : made(data));
        return applied({{"spent_at", data["spent_at"]}});
    }
    if (type == "expense.delete") {
        if (get("expenses", id)) remove("expenses", id);
        return applied();
    }
    // Refused like any other operation, so one unknown type does not stop the rest of the batch.
    return rejected("unknown_type");
}

std::vector<json> SyncStore::rows(const std::string& table)
{
    // Ids are text in the table, so "10" comes before "2".
    Stmt q(m_db, "SELECT data FROM records WHERE tbl = ? AND deleted = 0 ORDER BY id");
    q.bind(1, table);
    std::vector<json> out;
    while (q.step()) out.push_back(json::parse(q.text(0)));
    return out;
}

std::optional<json> SyncStore::member(const std::string& id)
{
    return get("members", id);
}

// Plans in the order they are shown. Archived ones are inactive, so they come only with
// `includeInactive`; deleted ones do not come at all.
json SyncStore::plans(bool includeInactive)
{
    // The cast puts plan 10 after plan 9 when their sort orders are equal.
    Stmt q(m_db,
           "SELECT data FROM records WHERE tbl = 'plans' AND deleted = 0"
           " ORDER BY json_extract(data, '$.sort_order'), CAST(id AS INTEGER)");
    json list = json::array();
    while (q.step()) {
        const json p = normalizedPlan(json::parse(q.text(0)));
        if (includeInactive || p.value("is_active", true)) list.push_back(p);
    }
    return list;
}

std::optional<json> SyncStore::plan(long long id)
{
    const std::optional<json> p = get("plans", std::to_string(id));
    if (!p) return std::nullopt;
    return normalizedPlan(*p);
}

std::variant<json, SyncStore::PlanFieldError> SyncStore::createPlan(const json& body, const std::string& currency)
{
    // The checks come first because the lines below read the required fields without testing for
    // them.
    if (auto error = planFieldError(body, true)) return *error;
    // Ids of deleted plans are never given again.
    Stmt last(m_db,
              "SELECT COALESCE(MAX(CAST(id AS INTEGER)), 0), COALESCE(MAX(json_extract(data, '$.sort_order')), 0)"
              " FROM records WHERE tbl = 'plans'");
    // Deleted rows are counted too: after plans 1, 2 and 3, with 3 deleted, the next is 4. A plan
    // sent without a sort order goes one behind the highest.
    last.step();
    const long long id = last.integer(0) + 1;
    json p{{"id", id},
           {"name", trimmed(body["name"].get<std::string>())},
           {"type", body["type"]},
           {"duration_days", body["duration_days"]},
           {"price", body["price"]},
           {"currency", currency},
           {"is_active", true},
           {"sort_order", body.contains("sort_order") ? body["sort_order"] : json(last.integer(1) + 1)},
           {"audience", body.value("audience", json("all"))},
           {"updated_at", nowText()}};
    put("plans", std::to_string(id), p);
    return p;
}

// Three outcomes: no value when the plan does not exist, a field error when the body is refused,
// otherwise the plan as it now stands, changed or not.
std::optional<std::variant<json, SyncStore::PlanFieldError>> SyncStore::updatePlan(long long id, const json& body,
                                                                                   long long userId)
{
    std::optional<json> stored = plan(id);
    if (!stored) return std::nullopt;
    if (auto error = planFieldError(body, false)) return std::variant<json, PlanFieldError>(*error);
    json p = *stored;
    bool changed = false;
    for (const char* key : {"name", "price", "is_active", "sort_order", "audience"}) {
        if (!body.contains(key)) continue;
        // The name is trimmed before it is compared, so added blanks alone are no change.
        const json value = std::string(key) == "name" ? json(trimmed(body[key].get<std::string>())) : body[key];
        // An equal value is skipped, so sending the same price again adds nothing to the history.
        if (p[key] == value) continue;
        if (std::string(key) == "price") {
            // Written before p is overwritten below, while it still holds the old price.
            Stmt history(m_db,
                         "INSERT INTO plan_price_history(plan_id, old_price, new_price, changed_by, changed_at)"
                         " VALUES(?, ?, ?, ?, ?)");
            history.bind(1, id)
                .bind(2, p["price"].get<long long>())
                .bind(3, value.get<long long>())
                .bind(4, userId)
                .bind(5, nowText());
            history.step();
        }
        p[key] = value;
        changed = true;
    }
    // An update that changes nothing keeps updated_at and takes no seq, so devices do not get the
    // plan again.
    if (changed) {
        p["updated_at"] = nowText();
        put("plans", std::to_string(id), p);
    }
    return std::variant<json, PlanFieldError>(p);
}

// The newest change comes first; a plan whose price never changed gives an empty list.
json SyncStore::priceHistory(long long planId)
{
    Stmt q(m_db,
           "SELECT id, plan_id, old_price, new_price, changed_by, changed_at FROM plan_price_history"
           " WHERE plan_id = ? ORDER BY id DESC");
    q.bind(1, planId);
    json list = json::array();
    while (q.step()) {
        list.push_back({{"id", q.integer(0)},
                        {"plan_id", q.integer(1)},
                        {"old_price", q.integer(2)},
                        {"new_price", q.integer(3)},
                        {"changed_by", q.integer(4)},
                        {"changed_at", q.text(5)}});
    }
    return list;
}

// Both values are stored as given, null included, and the new seq brings the change to devices
// with the next pull. A member that is missing or deleted is passed over without an error.
void SyncStore::setMemberPhoto(const std::string& id, const json& url, const json& updatedAt)
{
    std::optional<json> data = get("members", id);
    if (!data) return;
    (*data)["photo_url"] = url;
    (*data)["photo_updated_at"] = updatedAt;
    (*data)["updated_at"] = nowText();
    put("members", id, *data);
}

// Like setMemberPhoto, a missing member is ignored. The error is overwritten each time, so passing
// null clears an earlier one.
void SyncStore::setMemberCard(const std::string& id, const std::string& status, const json& sentAt, const json& error)
{
    std::optional<json> data = get("members", id);
    if (!data) return;
    (*data)["card_status"] = status;
    // A send that is not "sent" keeps the time of the last one.
    if (!sentAt.is_null()) (*data)["card_sent_at"] = sentAt;
    (*data)["card_error"] = error;
    (*data)["updated_at"] = nowText();
    put("members", id, *data);
}

json SyncStore::pull(const std::optional<std::string>& cursor, int limit)
{
    // Must come before the query: the statuses it corrects get new seq numbers and so belong to
    // this very answer.
    settle();
    long long after = 0;
    if (cursor && !cursor->empty()) {
        // At most 19 characters means "s" and 18 digits, which fit a long long, so stoll below
        // cannot overflow.
        if ((*cursor)[0] != 's' || cursor->size() < 2 || cursor->find_first_not_of("0123456789", 1) != std::string::npos
            || cursor->size() > 19) {
            throw SyncRequestError("unknown cursor");
        }
        after = std::stoll(cursor->substr(1));
    }
    // A limit of 0 or less becomes 1, so every page moves on; more than 1000 becomes 1000.
    limit = std::clamp(limit, 1, 1000);
    // With no cursor the whole gym comes, so rows deleted before are left out.
    Stmt q(m_db,
           cursor
               ? "SELECT tbl, id, data, seq, deleted FROM records WHERE seq > ? ORDER BY seq LIMIT ?"
               : "SELECT tbl, id, data, seq, deleted FROM records WHERE seq > ? AND deleted = 0 ORDER BY seq LIMIT ?");
    // One row more than the limit is asked for, only to learn whether anything follows.
    q.bind(1, after).bind(2, static_cast<long long>(limit) + 1);
    json data = json::object();
    // Starts at the cursor, so an empty page hands back the same position.
    long long last = after;
    int rows = 0;
    bool more = false;
    while (q.step()) {
        // With a limit of 2 and 3 rows waiting, the third stops the loop before `last` takes its
        // seq, so the next page begins with it.
        if (rows == limit) {
            more = true;
            break;
        }
        ++rows;
        last = q.integer(3);
        const std::string table = q.text(0);
        if (q.integer(4) != 0) {
            json id = q.text(1);
            const json stored = json::parse(q.text(2));
            // The id is sent in the type the row had: a plan's is the number 7, not the text key
            // "7" that serves when the data has none.
            if (stored.contains("id")) id = stored["id"];
            data["deleted"].push_back({{"id", id}, {"table", table}});
        } else {
            // Rows are grouped under their table's name; a table with nothing to send has no key
            // at all.
            data[table].push_back(json::parse(q.text(2)));
        }
    }
    // next_cursor is the seq of the last row sent. Pages after a first one without a cursor carry
    // one, so they also report deletions.
    return {{"data", data},
            {"meta", {{"next_cursor", "s" + std::to_string(last)}, {"has_more", more}, {"server_time", nowText()}}}};
}

}  // namespace korvane::devserver
