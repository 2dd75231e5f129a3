// The notifications of the signed-in user: the list newest first with an opaque cursor,
// read marks, the unread count of /me, configured ones, and "payment_recorded" for the
// gym's owners when a staff member records a sale.
#include "dev_http.h"
#include "dev_server.h"
#include "dev_sqlite.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>

namespace korvane::devserver {

using nlohmann::json;

namespace {

const Text kNotificationNotFound{"This notification was not found.", "لم يُعثر على هذا الإشعار."};

// The page size when the request names none, and the cap that larger requests are cut down to.
constexpr long long kNoticePageDefault = 50;
constexpr long long kNoticePageMax = 100;

// Milliseconds since the epoch of "YYYY-MM-DDTHH:MM:SS[.fff…]Z"; none otherwise.
std::optional<long long> noticeMillis(const std::string& text)
{
    std::tm tm{};
    // The %n at the end of the format stores how many characters were read and is not counted in
    // the result of sscanf, so 6 means that all the number fields were found.
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed)
        != 6)
        return std::nullopt;
    // A tm counts years from 1900 and months from 0.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    long long ms = 0;
    auto at = static_cast<std::size_t>(consumed);
    if (at < text.size() && text[at] == '.') {
        int digits = 0;
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            // Only the first three digits of the fraction count and the rest are skipped:
            // ".123456" gives 123. Shorter fractions are filled up below, so ".5" gives 5, then
            // 50, then 500.
            if (digits++ < 3) ms = ms * 10 + (text[at] - '0');
        }
        for (; digits < 3; ++digits) ms *= 10;
    }
    // Exactly one character must be left, and it must be "Z". When the text has already ended, the
    // first test is true and text[at] is not read.
    if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
    // timegm reads the fields as UTC, where mktime would shift them by the zone of the machine.
    return static_cast<long long>(timegm(&tm)) * 1000 + ms;
}

// A configured time: "now", "now+Nd", "now-Nh", "now-Nm" or an ISO-8601 UTC text, always
// stored in the one form (milliseconds and "Z") so that texts order as times do.
std::optional<std::string> noticeSeedTime(const std::string& value)
{
    using namespace std::chrono;
    if (value.rfind("now", 0) == 0) {
        if (value.size() == 3) return nowIso();
        // The shortest form with an offset has six characters, as in "now-1d". The length check
        // also keeps the substr below from starting past the end.
        if (value.size() < 6 || (value[3] != '+' && value[3] != '-')) return std::nullopt;
        // Drops the four characters before the number and the unit after it: "now-14d" has 7
        // characters, so two are taken from position 4, which gives "14".
        const std::string digits = value.substr(4, value.size() - 5);
        // Six digits at most keep stoll and the conversion to minutes far from overflow.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) return std::nullopt;
        const long long n = std::stoll(digits) * (value[3] == '-' ? -1 : 1);
        const char unit = value.back();
        // Everything is counted in minutes: "now-2h" gives n = -2 and so -120. An unknown unit
        // yields 0 minutes, which the next line tells from a real offset by the count not being 0.
        const long long minutes = unit == 'd' ? n * 1440 : unit == 'h' ? n * 60 : unit == 'm' ? n : 0;
        if (minutes == 0 && n != 0) return std::nullopt;
        return isoAt(system_clock::now() + std::chrono::minutes(minutes));
    }
    const auto ms = noticeMillis(value);
    if (!ms) return std::nullopt;
    // The time is parsed and written again instead of being stored as given. As texts, "10:00:00Z"
    // sorts after "10:00:00.500Z" although it is earlier, which would break the order of the list
    // and its cursor.
    return isoAt(system_clock::time_point(milliseconds(*ms)));
}

// The cursor names the last item served (its time and id), as hex so that it stays opaque.
std::string noticeCursor(const std::string& createdAt, long long id)
{
    static const char* hex = "0123456789abcdef";
    // The bar divides the two parts; readNoticeCursor splits at the first one, which works because
    // a time text holds none.
    const std::string plain = createdAt + "|" + std::to_string(id);
    std::string out;
    for (unsigned char c : plain) {
        // Each byte becomes two digits, the high half first, so "|" (0x7c) turns into "7c" and the
        // length is always even.
        out += hex[c >> 4];
        out += hex[c & 0xf];
    }
    return out;
}

// A place in the list. The id settles the order of notifications that share one time, so a page
// can end between them without repeating or losing any.
struct NoticePosition {
    std::string createdAt;
    long long id = 0;
};

std::optional<NoticePosition> readNoticeCursor(const std::string& cursor)
{
    // 128 hex digits are 64 bytes. A cursor made here needs less: 24 characters of time, the bar
    // and the id.
    if (cursor.empty() || cursor.size() % 2 || cursor.size() > 128) return std::nullopt;
    std::string plain;
    for (std::size_t i = 0; i < cursor.size(); i += 2) {
        int value = 0;
        if (std::sscanf(cursor.substr(i, 2).c_str(), "%2x", &value) != 1) return std::nullopt;
        plain += static_cast<char>(value);
    }
    const auto bar = plain.find('|');
    if (bar == std::string::npos) return std::nullopt;
    const std::string id = plain.substr(bar + 1);
    // Up to 18 digits always fit a long long, so stoll below cannot throw on what a client sends.
    if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    NoticePosition p{plain.substr(0, bar), std::stoll(id)};
    // The time goes into the query as text, so a cursor whose first part is no time is refused
    // here instead of quietly giving a wrong page.
    if (!noticeMillis(p.createdAt)) return std::nullopt;
    return p;
}

// noticeJson reads these columns by position, and the list route takes 6 and 0 for its cursor.
// Change the order here and in those places together.
constexpr const char* kNoticeColumns = "id, type, title, body, data, read_at, created_at";

json noticeJson(const Stmt& q)
{
    // Stored data that cannot be read, or is no object, is answered as {}, so one bad row does not
    // fail the whole list.
    json data = json::parse(q.text(4), nullptr, false);
    if (!data.is_object()) data = json::object();
    return {{"id", q.integer(0)}, {"type", q.text(1)},          {"title", q.text(2)},     {"body", q.text(3)},
            {"data", data},       {"read_at", q.textOrNull(5)}, {"created_at", q.text(6)}};
}

// Gives empty text when the key is missing or its value is no string. It also works when o is no
// object at all, since find then returns end().
std::string noticeText(const json& o, const char* key)
{
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// A mistake in the configuration throws with the key of the entry at fault, and no later entry is
// added. Phone, data and time are checked before the insert, so a faulty entry leaves no row.
void DevServer::seedNotifications()
{
    for (const SeedNotification& n : m_config.notifications) {
        Stmt user(m_db, "SELECT id FROM users WHERE phone = ?");
        user.bind(1, n.userPhone);
        if (!user.step()) throw std::runtime_error(n.key + ": no account has the phone " + n.userPhone);
        const json data = json::parse(n.data, nullptr, false);
        if (!data.is_object()) throw std::runtime_error(n.key + ": data must be a JSON object");
        const auto createdAt = noticeSeedTime(n.createdAt);
        if (!createdAt) throw std::runtime_error(n.key + ": created_at must be now, now-Nd, now-Nh, now-Nm or ISO UTC");
        // Added once: a configured notification read since stays read.
        Stmt insert(m_db,
                    "INSERT OR IGNORE INTO notifications(user_id, type, title, body, data, read_at, created_at,"
                    " seed_key) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        // Parameter 6, the read mark, is left out of this chain because it is either a time or
        // NULL; it is bound just below.
        insert.bind(1, user.integer(0))
            .bind(2, n.type)
            .bind(3, n.title)
            .bind(4, n.body)
            .bind(5, data.dump())
            .bind(7, *createdAt)
            .bind(8, n.key);
        // A notification configured as read counts as read at the moment it was created. NULL is
        // what the unread count and the mark routes take for unread.
        if (n.read)
            insert.bind(6, *createdAt);
        else
            insert.bindNull(6);
        insert.step();
    }
}

long long DevServer::unreadNotifications(long long userId)
{
    Stmt q(m_db, "SELECT COUNT(*) FROM notifications WHERE user_id = ? AND read_at IS NULL");
    q.bind(1, userId);
    // COUNT(*) yields one row even when nothing matches, so the result of step needs no check.
    q.step();
    return q.integer(0);
}

void DevServer::notifyPayments(long long callerId, const json& pushBody, const json& pushAnswer)
{
    // The push stands whatever happens here: a device must not send its batch again for
    // a notification.
    try {
        notifyPaymentsOf(callerId, pushBody, pushAnswer);
    } catch (const std::exception& e) {
        if (m_log) m_log(std::string("payment notification failed: ") + e.what());
    }
}

// Matches the operations sent with the results answered, by op_id, and writes one row per owner
// for each applied sale that carries a payment. It may throw on JSON of an unexpected shape;
// notifyPayments catches that.
void DevServer::notifyPaymentsOf(long long callerId, const json& pushBody, const json& pushAnswer)
{
    // Only operations applied by this push: a repeat answers "duplicate" and a refusal
    // recorded nothing.
    std::set<std::string> applied;
    for (const json& r : pushAnswer.value("results", json::array())) {
        // An answer may mix outcomes: with op 1 "applied" and op 2 "duplicate", only op 1 enters
        // the set, and so only op 1 can notify.
        if (r.is_object() && noticeText(r, "status") == "applied") applied.insert(noticeText(r, "op_id"));
    }
    const json gym = gymOf(callerId);
    const long long gymId = gym["id"];
    // The owner may have turned these off in the gym's settings.
    const json toggles = gym["settings"].value("notifications", json::object());
    // Only an explicit false turns these off. A missing key, null or settings of another shape
    // leave them on.
    if (toggles.is_object() && toggles.contains("payments") && toggles["payments"] == false) return;
    // The text is stored for the owners to read later, so it follows the gym's locale and not the
    // language of the request that pushed the sale. Any locale but "en" gives Arabic.
    const bool english = noticeText(gym, "locale") == "en";

    std::vector<long long> owners;
    {
        Stmt q(m_db, "SELECT id FROM users WHERE gym_id = ? AND role = 'owner' AND is_active = 1");
        q.bind(1, gymId);
        while (q.step()) owners.push_back(q.integer(0));
    }
    for (const json& op : pushBody.value("ops", json::array())) {
        const std::string type = noticeText(op, "type");
        // An operation that is no object has an empty type and is dropped here, before op.value
        // below, which would throw on it and end the notices for the rest of the batch.
        if ((type != "subscription.create" && type != "daily_entry.create") || !applied.count(noticeText(op, "op_id")))
            continue;
        const json payload = op.value("payload", json::object());
        const json payment = payload.is_object() ? payload.value("payment", json()) : json();
        // The payment id is what the notification points to, so a sale without one gives nothing
        // to tell.
        if (!payment.is_object() || noticeText(payment, "id").empty()) continue;
        // The owner is told of what staff recorded, not of their own sales; who recorded it
        // is the signed-in account, whatever the operation says.
        Stmt who(m_db, "SELECT name, role FROM users WHERE id = ? AND gym_id = ?");
        who.bind(1, callerId).bind(2, gymId);
        if (!who.step() || who.text(1) != "staff") continue;
        const std::string staffName = who.text(0);

        json data{{"payment_id", noticeText(payment, "id")}};
        std::string body;
        const std::string memberId = noticeText(payload, "member_id");
        // The wording follows the presence of a member id, not the type of the operation.
        if (!memberId.empty()) {
            data["member_id"] = memberId;
            // The member may not be found. The sentence then ends without a name: "… recorded a
            // subscription payment."
            const auto member = m_sync->member(memberId);
            const std::string name = member ? noticeText(*member, "name") : std::string();
            body = english ? staffName + " recorded a subscription payment" + (name.empty() ? "" : " for " + name) + "."
                           : "سجّل " + staffName + " دفعة اشتراك" + (name.empty() ? "" : " للعضو " + name) + ".";
        } else {
            const std::string guest = noticeText(payload, "guest_name");
            body = english ? staffName + " recorded a daily entry" + (guest.empty() ? "" : " for " + guest) + "."
                           : "سجّل " + staffName + " دخولاً يومياً" + (guest.empty() ? "" : " لـ" + guest) + ".";
        }
        const std::string title = english ? "Payment recorded" : "دفعة جديدة";
        // Each owner gets a row of their own, so one owner reading the notice does not mark it
        // read for another.
        for (long long owner : owners) {
            Stmt insert(m_db,
                        "INSERT INTO notifications(user_id, type, title, body, data, created_at)"
                        " VALUES(?, 'payment_recorded', ?, ?, ?, ?)");
            insert.bind(1, owner).bind(2, title).bind(3, body).bind(4, data.dump()).bind(5, nowIso());
            insert.step();
        }
    }
}

void DevServer::notificationRoutes(const std::string& base)
{
    auto& http = *m_http;

    http.Get(base + "/notifications", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticateCaller(req, res);
        if (!caller) return;
        long long limit = kNoticePageDefault;
        if (req.has_param("limit")) {
            const std::string text = req.get_param_value("limit");
            // The order of these tests matters: stoll runs only on one to six digits, where it
            // cannot throw. "0" passes the digit test and is refused by the last one.
            if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos
                || std::stoll(text) < 1)
                return sendError(res, 422, "validation_failed", t(req, kBadRequest),
                                 {{"limit", {t(req, kBadRequest)}}});
            // A limit that is too large is lowered, not refused: 500 gives pages of 100.
            limit = std::min(std::stoll(text), kNoticePageMax);
        }
        std::optional<NoticePosition> after;
        // An empty cursor means the first page, so a client may send the parameter every time.
        if (req.has_param("cursor") && !req.get_param_value("cursor").empty()) {
            after = readNoticeCursor(req.get_param_value("cursor"));
            if (!after)
                return sendError(res, 422, "validation_failed", t(req, kBadRequest),
                                 {{"cursor", {t(req, kBadRequest)}}});
        }
        // One row more than asked tells whether there are more.
        const std::string sql = std::string("SELECT ") + kNoticeColumns + " FROM notifications WHERE user_id = ?"
                                + (after ? " AND (created_at < ? OR (created_at = ? AND id < ?))" : "")
                                + " ORDER BY created_at DESC, id DESC LIMIT ?";
        Stmt q(m_db, sql.c_str());
        q.bind(1, caller->userId);
        if (after) q.bind(2, after->createdAt).bind(3, after->createdAt).bind(4, after->id);
        // The limit is the last placeholder, so its number depends on whether the three of the
        // cursor come before it.
        q.bind(after ? 5 : 2, limit + 1);
        json items = json::array();
        bool more = false;
        NoticePosition last;
        while (q.step()) {
            // With a limit of 50 the query asks for 51 rows. The 51st only sets the flag; it is
            // not sent and does not move the cursor, so the next page begins with it.
            if (static_cast<long long>(items.size()) == limit) {
                more = true;
                break;
            }
            items.push_back(noticeJson(q));
            last = {q.text(6), q.integer(0)};
        }
        const json next = more ? json(noticeCursor(last.createdAt, last.id)) : json(nullptr);
        sendJson(res, 200, {{"data", items}, {"meta", {{"next_cursor", next}, {"has_more", more}}}});
    });

    // The pattern takes 18 digits at most, so stoll on the match cannot overflow. A longer id
    // matches no route here.
    http.Patch(base + R"(/notifications/(\d{1,18})/read)", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticateCaller(req, res);
        if (!caller) return;
        const long long id = std::stoll(std::string(req.matches[1]));
        // Another user's notification is as unknown as a missing one.
        Stmt mark(m_db, "UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE id = ? AND user_id = ?");
        // COALESCE keeps the time of the first reading, so marking again changes nothing.
        mark.bind(1, nowIso()).bind(2, id).bind(3, caller->userId);
        mark.step();
        const std::string sql =
            std::string("SELECT ") + kNoticeColumns + " FROM notifications WHERE id = ? AND user_id = ?";
        Stmt q(m_db, sql.c_str());
        q.bind(1, id).bind(2, caller->userId);
        // An UPDATE that matches no row is no error. This SELECT, limited to the caller in the
        // same way, is what finds out that the notification is unknown.
        if (!q.step()) return sendError(res, 404, "not_found", t(req, kNotificationNotFound));
        sendData(res, noticeJson(q));
    });

    http.Post(base + "/notifications/read-all", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticateCaller(req, res);
        if (!caller) return;
        // Rows read before are left out, which keeps their times and makes the count below that of
        // newly read ones only.
        Stmt mark(m_db, "UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL");
        mark.bind(1, nowIso()).bind(2, caller->userId);
        mark.step();
        // sqlite3_changes reports on the last write of the connection, so it has to be read before
        // any other write; the lock held since the start keeps other routes that take it from
        // coming between.
        sendData(res, {{"updated", static_cast<long long>(sqlite3_changes(m_db))}});
    });
}

}  // namespace korvane::devserver
