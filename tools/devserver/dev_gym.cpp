// The gym's profile and settings, and its staff accounts. Owner only.
#include "dev_http.h"
#include "dev_server.h"
#include "dev_sqlite.h"

#include <sqlite3.h>

#include <regex>

namespace korvane::devserver {

using nlohmann::json;

namespace {

inline const Text kPhoneInvalid{"This phone number is not valid.", "رقم الهاتف غير صالح."};
inline const Text kPhoneTaken{"This phone number is already in use.", "رقم الهاتف مستخدم من قبل."};
inline const Text kZoneInvalid{"This time zone is not valid.", "المنطقة الزمنية غير صالحة."};
inline const Text kCurrencyInvalid{"This currency code is not valid.", "رمز العملة غير صالح."};
inline const Text kLocaleInvalid{"The language must be ar or en.", "يجب أن تكون اللغة ar أو en."};
inline const Text kRoleInvalid{"The role must be staff or checkin.", "يجب أن يكون الدور staff أو checkin."};
inline const Text kStaffNotFound{"This account was not found.", "لم يُعثر على هذا الحساب."};

// A plus sign, then 8 to 15 digits of which the first is not 0. The is_string test guards get,
// which throws on other types. Null gives false, so callers that let a number be cleared test for
// null themselves.
bool gymE164(const json& v)
{
    static const std::regex e164("^\\+[1-9][0-9]{7,14}$");
    return v.is_string() && std::regex_match(v.get<std::string>(), e164);
}

// Whitespace alone becomes empty, which the callers treat as a value not given.
std::string gymTrimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Characters, not bytes: Arabic letters take two bytes each.
size_t gymCharacters(const std::string& s)
{
    size_t n = 0;
    // In UTF-8 each byte after the first of a character has the top bits 10, so counting the other
    // bytes counts characters. Four Arabic letters take 8 bytes but count as 4, too short for a
    // password of at least 8.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Callers have just found or inserted the row under the lock, so a missing one is an internal
// error and throws. The password hash is not selected and so stays out of the answers built here.
json staffUserJson(sqlite3* db, long long userId)
{
    Stmt q(db, "SELECT id, name, phone, role, is_active FROM users WHERE id = ?");
    q.bind(1, userId);
    if (!q.step()) throw std::runtime_error("user vanished");
    return json{{"id", q.integer(0)},
                {"name", q.text(1)},
                {"phone", q.text(2)},
                {"role", q.text(3)},
                {"is_active", q.integer(4) != 0}};
}

// Looks through the accounts of all gyms, inactive ones included, since the query filters by phone
// alone. The match is on the exact text, so the number should pass gymE164 first.
bool phoneTaken(sqlite3* db, const std::string& phone)
{
    Stmt q(db, "SELECT 1 FROM users WHERE phone = ?");
    q.bind(1, phone);
    return q.step();
}

}  // namespace

// Registers the handlers for the gym and its staff. Each takes the lock before anything else and
// returns at once when ownerCaller gives no caller, so the code after that can rely on an owner.
void DevServer::gymRoutes(const std::string& base)
{
    auto& http = *m_http;

    // Profile keys replace; "settings" is merged key by key (an object given for a key,
    // say "card", replaces it whole); "whatsapp" sets the gym's number. Nothing is written
    // unless every key given is valid.
    http.Patch(base + "/gym", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        // The changes are made to this copy in memory, so a refused request leaves the database
        // alone. The untouched copy beside it shows, after the write, which settings really
        // changed.
        json gym = gymOf(caller->userId);
        const json previous = gym;
        json details = json::object();
        // Each field maps to an array holding one translated message. The error answer below
        // depends on that shape when it takes element 0.
        auto refuse = [&](const char* key, const Text& why) { details[key] = {t(req, why)}; };

        // A key that is absent leaves its field as it was, here and in the blocks below. The name
        // is the one profile text that is trimmed before it is stored, and it cannot be cleared.
        if (body->contains("name")) {
            const json& v = (*body)["name"];
            if (!v.is_string() || gymTrimmed(v.get<std::string>()).empty())
                refuse("name", kFieldRequired);
            else
                gym["name"] = gymTrimmed(v.get<std::string>());
        }
        // Null is accepted and clears the number.
        if (body->contains("phone")) {
            const json& v = (*body)["phone"];
            if (!v.is_null() && !gymE164(v))
                refuse("phone", kPhoneInvalid);
            else
                gym["phone"] = v;
        }
        // Null clears the city, and so does text made only of spaces, which is stored as null.
        // Other text is kept exactly as sent.
        if (body->contains("city")) {
            const json& v = (*body)["city"];
            if (!v.is_null() && !v.is_string())
                refuse("city", kInvalidValue);
            else
                gym["city"] = v.is_string() && gymTrimmed(v.get<std::string>()).empty() ? json(nullptr) : v;
        }
        if (body->contains("timezone")) {
            // This tests the shape only: "Asia/Damascus" and "UTC" match, "Damascus" does not
            // because it has no slash. The pattern is static because compiling a regex for each
            // request is costly.
            static const std::regex zone("^(UTC|[A-Za-z]+(/[A-Za-z0-9_+\\-]+)+)$");
            const json& v = (*body)["timezone"];
            if (!v.is_string() || !std::regex_match(v.get<std::string>(), zone))
                refuse("timezone", kZoneInvalid);
            else
                gym["timezone"] = v;
        }
        if (body->contains("currency")) {
            static const std::regex code("^[A-Z]{3}$");
            const json& v = (*body)["currency"];
            if (!v.is_string() || !std::regex_match(v.get<std::string>(), code))
                refuse("currency", kCurrencyInvalid);
            else
                gym["currency"] = v;
        }
        if (body->contains("locale")) {
            const json& v = (*body)["locale"];
            // Comparing a json value with a string is simply unequal for other types, so null or a
            // number is refused here without a type check.
            if (v != "ar" && v != "en")
                refuse("locale", kLocaleInvalid);
            else
                gym["locale"] = v;
        }
        if (body->contains("settings")) {
            const json& changes = (*body)["settings"];
            if (!changes.is_object()) {
                refuse("settings", kInvalidValue);
            } else {
                // A null value is stored as null under its key; it does not remove the key.
                for (const auto& [key, value] : changes.items()) gym["settings"][key] = value;
            }
        }
        // Only the number is copied, so a status or daily_cap sent along with it changes nothing.
        // The number key has to be present, and null clears it.
        if (body->contains("whatsapp")) {
            const json& v = (*body)["whatsapp"];
            if (!v.is_object() || !v.contains("number") || !(v["number"].is_null() || gymE164(v["number"])))
                refuse("whatsapp.number", kPhoneInvalid);
            else
                gym["whatsapp"]["number"] = v["number"];
        }
        // All the bad fields go back in details, and the headline message is that of the first
        // key. Keys are kept in alphabetical order, so with both phone and city wrong the message
        // is the one for city.
        if (!details.empty()) {
            const std::string first = details.begin().value()[0];
            return sendError(res, 422, "validation_failed", first, details);
        }

        // All the columns are written each time; fields the request left out get back the value
        // just read. The lock keeps another handler from changing them in between.
        Stmt update(m_db,
                    "UPDATE gyms SET name = ?, phone = ?, city = ?, timezone = ?, currency = ?, locale = ?,"
                    " settings = ?, whatsapp = ? WHERE id = ?");
        update.bind(1, gym["name"].get<std::string>());
        // Phone and city may be null, and asking a null json for a string throws, so these two
        // need a branch where the other columns do not.
        if (gym["phone"].is_string())
            update.bind(2, gym["phone"].get<std::string>());
        else
            update.bindNull(2);
        if (gym["city"].is_string())
            update.bind(3, gym["city"].get<std::string>());
        else
            update.bindNull(3);
        update.bind(4, gym["timezone"].get<std::string>())
            .bind(5, gym["currency"].get<std::string>())
            .bind(6, gym["locale"].get<std::string>())
            .bind(7, gym["settings"].dump())
            .bind(8, gym["whatsapp"].dump())
            .bind(9, gym["id"].get<long long>());
        update.step();
        // The plans follow the gym's currency, as every desk rewrites its own.
        if (gym["currency"] != previous["currency"]) m_sync->rewritePlanCurrency(gym["currency"].get<std::string>());
        // An absent setting reads as null on both sides, so the call is made only when the value
        // differs. It comes after the UPDATE, so the new window is already stored by then.
        if (gym["settings"].value("reminder_days_before", json())
            != previous["settings"].value("reminder_days_before", json()))
            m_sync->expiringWindowChanged();
        sendData(res, gymOf(caller->userId));
    });

    // Every account of the gym, the owner's too.
    http.Get(base + "/gym/staff", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        const long long gymId = gymOf(caller->userId)["id"].get<long long>();
        json list = json::array();
        // Only ids are selected, and staffUserJson runs its own query for each while this one is
        // still open, which SQLite allows on one connection. This keeps the account's JSON defined
        // in a single place.
        Stmt q(m_db, "SELECT id FROM users WHERE gym_id = ? ORDER BY id");
        q.bind(1, gymId);
        while (q.step()) list.push_back(staffUserJson(m_db, q.integer(0)));
        sendData(res, list);
    });

    // A new account signs in with its temporary password and must change it first.
    http.Post(base + "/gym/staff", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        json details = json::object();
        // A missing key becomes null, so the checks below treat it like a null that was sent, and
        // all four fields are required.
        const json name = body->value("name", json());
        const json phone = body->value("phone", json());
        const json password = body->value("password", json());
        const json role = body->value("role", json());
        if (!name.is_string() || gymTrimmed(name.get<std::string>()).empty())
            details["name"] = {t(req, kFieldRequired)};
        // The lookup runs only for a number of valid form, because get would throw on a value that
        // is not a string.
        if (!gymE164(phone))
            details["phone"] = {t(req, kPhoneInvalid)};
        else if (phoneTaken(m_db, phone.get<std::string>()))
            details["phone"] = {t(req, kPhoneTaken)};
        // The password is counted and hashed as sent, without trimming, so spaces at its ends
        // count and must be typed again at sign-in.
        if (!password.is_string() || gymCharacters(password.get<std::string>()) < 8)
            details["password"] = {t(req, kTooShort)};
        // The role "owner" is refused like an unknown one, so this route cannot add a second
        // owner.
        if (role != "staff" && role != "checkin") details["role"] = {t(req, kRoleInvalid)};
        if (!details.empty()) {
            const std::string first = details.begin().value()[0];
            return sendError(res, 422, "validation_failed", first, details);
        }
        const long long gymId = gymOf(caller->userId)["id"].get<long long>();
        const std::string now = nowIso();
        // The literal 1 sets must_change_password, which marks the password as temporary. The id
        // and is_active are not listed and are left to the table's own defaults.
        Stmt insert(m_db,
                    "INSERT INTO users(gym_id, name, phone, role, password_hash, must_change_password, created_at,"
                    " updated_at) VALUES(?, ?, ?, ?, ?, 1, ?, ?)");
        insert.bind(1, gymId)
            .bind(2, gymTrimmed(name.get<std::string>()))
            .bind(3, phone.get<std::string>())
            .bind(4, role.get<std::string>())
            .bind(5, hashPassword(password.get<std::string>()))
            .bind(6, now)
            .bind(7, now);
        insert.step();
        // The row id is read straight after the insert and under the same lock, so no other
        // handler that takes the lock can insert in between. The answer is built from the stored
        // row, with the trimmed name.
        sendData(res, staffUserJson(m_db, sqlite3_last_insert_rowid(m_db)));
    });

    // {"is_active"} switches the account (an inactive one cannot sign in, nor use a
    // token it holds); {"password"} sets a temporary password and signs it out everywhere.
    http.Patch(base + R"(/gym/staff/(\d{1,15}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        // The route matches at most 15 digits, so stoll can neither fail nor overflow here.
        const long long id = std::stoll(req.matches[1]);
        const long long gymId = gymOf(caller->userId)["id"].get<long long>();
        // The gym is part of the condition, so an account of another gym answers 404, just like an
        // id that does not exist.
        Stmt found(m_db, "SELECT role FROM users WHERE id = ? AND gym_id = ?");
        found.bind(1, id).bind(2, gymId);
        if (!found.step()) return sendError(res, 404, "not_found", t(req, kStaffNotFound));
        // The owner's account cannot be changed through this route even by the owner, who
        // therefore cannot lock themselves out with it.
        if (found.text(0) == "owner") return sendError(res, 403, "forbidden", t(req, kOwnerOnly));
        json details = json::object();
        // Both keys are optional and may come together. A body with neither writes nothing and
        // returns the account as it is.
        const bool hasActive = body->contains("is_active");
        const bool hasPassword = body->contains("password");
        if (hasActive && !(*body)["is_active"].is_boolean()) details["is_active"] = {t(req, kInvalidValue)};
        if (hasPassword
            && (!(*body)["password"].is_string() || gymCharacters((*body)["password"].get<std::string>()) < 8))
            details["password"] = {t(req, kTooShort)};
        // Both values are checked before either is written, so a password that is too short cannot
        // leave the account switched but its password unchanged.
        if (!details.empty()) {
            const std::string first = details.begin().value()[0];
            return sendError(res, 422, "validation_failed", first, details);
        }
        const std::string now = nowIso();
        if (hasActive) {
            Stmt update(m_db, "UPDATE users SET is_active = ?, updated_at = ? WHERE id = ?");
            update.bind(1, static_cast<long long>((*body)["is_active"].get<bool>())).bind(2, now).bind(3, id);
            update.step();
        }
        if (hasPassword) {
            Stmt update(m_db,
                        "UPDATE users SET password_hash = ?, must_change_password = 1, updated_at = ? WHERE id = ?");
            update.bind(1, hashPassword((*body)["password"].get<std::string>())).bind(2, now).bind(3, id);
            update.step();
            // Without this, a device signed in under the old password would keep its access.
            // Tokens revoked earlier are left out so they keep their original time.
            Stmt revoke(m_db, "UPDATE tokens SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL");
            revoke.bind(1, now).bind(2, id);
            revoke.step();
        }
        sendData(res, staffUserJson(m_db, id));
    });
}

}  // namespace korvane::devserver
