/*
 * Serves a local JSON API from one SQLite database. Construction opens the database, creates
 * tables, seeds them from the configuration and registers handlers; after that bind() must succeed
 * before listen() blocks to serve requests. The handlers here take m_mutex first, then typically
 * check the bearer token, parse the body, run statements and answer through sendData or sendError.
 * Helpers such as authenticateCaller and parseBody send the refusal themselves and return nothing,
 * so a handler must return at once when they do. Sync, plan and member data go through SyncStore,
 * which shares the same connection and so relies on the same lock.
 */
#include "dev_server.h"
#include "dev_http.h"
#include "dev_sqlite.h"

#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace korvane::devserver {

using nlohmann::json;

namespace {

// Whole seconds of the wall clock. The login throttle subtracts two such values, so a clock set
// back keeps old failures counted for longer.
long long nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Becomes the text of gyms.settings when the gym row is first made, so a change here does not
// reach a database that already has its gym. The JSON library turns a brace list into an object
// when each element is a pair starting with a string, and into an array otherwise: {{"auto_send",
// false}} is an object, {2, 1} an array.
json defaultSettings()
{
    return {{"staff_can_override_price", false},
            {"reminder_days_before", {2, 1}},
            {"digits", "western"},
            {"membership_number_prefix", ""},
            {"card",
             {{"template_id", "plovest-ticket"},
              {"accent_logo", true},
              {"show_phone", false},
              {"auto_send_on_join", false},
              {"resend_on_renewal", false},
              {"brand_color", nullptr}}},
            {"receipts", {{"auto_send", false}}},
            {"notifications",
             {{"expiring", true}, {"whatsapp", true}, {"money_alerts", true}, {"sync", true}, {"payments", true}}}};
}

// The base that seed() overlays with configured values, so a key the configuration leaves out
// keeps what it has here.
json defaultWhatsApp()
{
    return {{"number", nullptr},     {"provider", "none"}, {"status", "unlinked"}, {"linked_at", nullptr},
            {"last_error", nullptr}, {"daily_cap", 0},     {"sent_today", 0}};
}

// 2,097,152 bytes. The upload check refuses sizes above this, so a photo of exactly this size is
// accepted.
constexpr size_t kPhotoMaxBytes = 2 * 1024 * 1024;

}  // namespace

// The order of the body matters: the connection is opened before anything uses it, tables exist
// before seed() fills them, and m_sync exists before seed() calls it. A failure in the SQL steps
// throws, so no half-prepared server comes out of the constructor.
DevServer::DevServer(DevConfig config, const std::string& dbPath)
    : m_config(std::move(config)), m_http(std::make_unique<httplib::Server>())
{
    // Not the library's default SO_REUSEPORT: with it a second server binds the same
    // port and the two split the requests. SO_REUSEADDR still lets a restart bind while
    // the last run's connections linger.
    m_http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Creates the file when it does not exist yet. This single handle serves the statements here
    // and SyncStore alike.
    if (sqlite3_open(dbPath.c_str(), &m_db) != SQLITE_OK) throw std::runtime_error("cannot open database " + dbPath);
    exec("PRAGMA journal_mode=WAL");
    // SQLite sets foreign keys per connection and normally leaves them off, so this has to run at
    // each start. Without it the REFERENCES clauses below could be ignored.
    exec("PRAGMA foreign_keys=ON");
    // The settings and whatsapp columns hold JSON as text, which gymOf() parses again. IF NOT
    // EXISTS leaves an existing table as it is, here and below, so a new column in this text does
    // not appear in an older database file.
    exec(R"(CREATE TABLE IF NOT EXISTS gyms(
        id INTEGER PRIMARY KEY, name TEXT NOT NULL, slug TEXT NOT NULL, phone TEXT, country TEXT NOT NULL,
        city TEXT, timezone TEXT NOT NULL, currency TEXT NOT NULL, locale TEXT NOT NULL, logo_url TEXT,
        settings TEXT NOT NULL, whatsapp TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'active'))");
    // The phone is the login name. Its UNIQUE constraint also lets seed() run at each start
    // without adding an account twice.
    exec(R"(CREATE TABLE IF NOT EXISTS users(
        id INTEGER PRIMARY KEY, gym_id INTEGER NOT NULL REFERENCES gyms(id), name TEXT NOT NULL,
        phone TEXT NOT NULL UNIQUE, role TEXT NOT NULL, is_active INTEGER NOT NULL DEFAULT 1,
        password_hash TEXT NOT NULL, must_change_password INTEGER NOT NULL DEFAULT 0,
        created_at TEXT NOT NULL, updated_at TEXT NOT NULL))");
    // Holds the hash of a session token, never the token itself. Ending a session stamps
    // revoked_at and keeps the row; a NULL there means the session is live.
    exec(R"(CREATE TABLE IF NOT EXISTS tokens(
        token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id), device_id TEXT,
        created_at TEXT NOT NULL, revoked_at TEXT))");
    // One row per device id. The user_id moves to whoever last signed in with the device or
    // registered a push token from it.
    exec(R"(CREATE TABLE IF NOT EXISTS devices(
        id TEXT PRIMARY KEY, user_id INTEGER, name TEXT, platform TEXT, app_version TEXT, push_token TEXT,
        updated_at TEXT NOT NULL))");
    // Member photos: the bytes stay in this file, served under an unguessable name.
    exec(R"(CREATE TABLE IF NOT EXISTS member_photos(
        member_id TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE, content BLOB NOT NULL, updated_at TEXT NOT NULL))");
    // SQLite lets many rows hold NULL in a UNIQUE column, so seed_key blocks duplicates just among
    // rows that carry a key. AUTOINCREMENT keeps the id of a deleted row from being used again.
    exec(R"(CREATE TABLE IF NOT EXISTS notifications(
        id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id), type TEXT NOT NULL,
        title TEXT NOT NULL, body TEXT NOT NULL, data TEXT NOT NULL, read_at TEXT, created_at TEXT NOT NULL,
        seed_key TEXT UNIQUE))");
    // Serves reading one user's notifications in time order, with id deciding between equal
    // timestamps.
    exec("CREATE INDEX IF NOT EXISTS notifications_user ON notifications(user_id, created_at, id)");
    m_sync = std::make_unique<SyncStore>(m_db);
    seed();
    routes();
}

// Handlers use m_db, so the server is told to stop before the connection closes. A thread inside
// listen() must have returned before the object is destroyed.
DevServer::~DevServer()
{
    stop();
    sqlite3_close(m_db);
}

// Runs SQL that needs no parameters and whose rows nobody reads. A failure becomes an exception
// carrying SQLite's message.
void DevServer::exec(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before sqlite3_free releases the buffer the message lives in.
        const std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("sql: " + message);
    }
}

// Runs at each start, on new and existing databases, so its own inserts must be repeatable: the
// gym is added when the table is empty, and accounts that clash with existing rows are skipped.
// The gym comes first because users reference it.
void DevServer::seed()
{
    const std::string now = nowIso();
    {
        Stmt count(m_db, "SELECT COUNT(*) FROM gyms");
        count.step();
        // The gym gets the fixed id 1, which the account insert below writes as gym_id. Once a gym
        // exists, later changes to the gym part of the configuration are not copied in.
        if (count.integer(0) == 0) {
            const auto& g = m_config.gym;
            json whatsapp = defaultWhatsApp();
            for (const auto& [key, value] : m_config.whatsapp) {
                // Configured values are text, but these two counters are stored as numbers: "250"
                // becomes 250, while other keys stay strings. Text that does not start with a
                // number makes std::stoll throw, which ends construction.
                whatsapp[key] = key == "daily_cap" || key == "sent_today" ? json(std::stoll(value)) : json(value);
            }
            Stmt insert(m_db,
                        "INSERT INTO gyms(id, name, slug, phone, country, city, timezone, currency, locale,"
                        " settings, whatsapp) VALUES(1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, g.name)
                .bind(2, g.slug)
                .bindOpt(3, g.phone)
                .bind(4, g.country)
                .bindOpt(5, g.city)
                .bind(6, g.timezone)
                .bind(7, g.currency)
                .bind(8, g.locale)
                .bind(9, defaultSettings().dump())
                .bind(10, whatsapp.dump());
            insert.step();
        }
    }
    // Accounts of the configuration are added once; a changed password stays changed.
    // Those with an id come first, so an account without one never takes it.
    std::vector<const DemoUser*> users;
    for (const auto& u : m_config.users) users.push_back(&u);
    // Take accounts with ids 0, 1, 0. Inserted in that order on an empty table, the first would be
    // given id 1 and the second would then be ignored as a duplicate. Partitioned, the order is 1,
    // 0, 0 and they get 1, 2, 3. The stable form keeps the configured order within both groups.
    std::stable_partition(users.begin(), users.end(), [](const DemoUser* u) { return u->id != 0; });
    for (const DemoUser* u : users) {
        Stmt insert(m_db,
                    "INSERT OR IGNORE INTO users(id, gym_id, name, phone, role, password_hash,"
                    " must_change_password, created_at, updated_at) VALUES(?, 1, ?, ?, ?, ?, ?, ?, ?)");
        // A NULL for an INTEGER PRIMARY KEY makes SQLite choose the id, normally the largest one
        // in the table plus one. Binding 0 would store 0 as a real id.
        if (u->id != 0)
            insert.bind(1, u->id);
        else
            insert.bindNull(1);
        insert.bind(2, u->name)
            .bind(3, u->phone)
            .bind(4, u->role)
            .bind(5, u->passwordHash)
            .bind(6, static_cast<long long>(u->mustChangePassword))
            .bind(7, now)
            .bind(8, now);
        // OR IGNORE skips the row when its id or its phone is already taken, leaving the stored
        // account untouched, including name and role.
        insert.step();
    }
    m_sync->seed(m_config.seeds);
    // Seeded subscriptions get the status their dates give.
    m_sync->settle();
    // Comes after the accounts, since a notification row must reference an existing user.
    seedNotifications();
}

bool isLoopbackHost(const std::string& host)
{
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

// Returns the port in use, or a negative number when the host is not loopback or the port cannot
// be bound. Port 0 lets the system pick a free one, so a caller must read the result:
// bind("localhost", 0) might give 49512. The host and port are remembered on success alone, and
// photoUrl() builds on them.
int DevServer::bind(const std::string& host, int port)
{
    if (!isLoopbackHost(host)) return -1;
    const int bound = port == 0 ? m_http->bind_to_any_port(host) : (m_http->bind_to_port(host, port) ? port : -1);
    if (bound > 0) {
        m_host = host;
        m_port = bound;
    }
    return bound;
}

// Blocks the calling thread until the server stops, and needs a successful bind() before it.
// Another thread has to call stop().
bool DevServer::listen()
{
    return m_http->listen_after_bind();
}

// Does nothing when the server is not running, so it can be called repeatedly, and the destructor
// can call it even if listen() never ran.
void DevServer::stop()
{
    if (m_http && m_http->is_running()) m_http->stop();
}

// Needs a successful bind(), which supplies host and port. An IPv6 address goes in brackets so
// that its colons are not read as the port separator: "::1" with port 8080 gives [::1]:8080. The
// path must keep matching the pattern of the photo download route.
std::string DevServer::photoUrl(const std::string& token) const
{
    const std::string host = m_host == "::1" ? "[::1]" : m_host;
    return "http://" + host + ":" + std::to_string(m_port) + "/files/member-photos/" + token + ".jpg";
}

// Set this before listen(): request threads read m_log without taking the lock.
void DevServer::setLogSink(std::function<void(const std::string&)> sink)
{
    m_log = std::move(sink);
}

// Reaches SyncStore alone. The login throttle goes on using the system clock, so a replaced clock
// does not make its window pass.
void DevServer::setClock(SyncStore::Clock clock)
{
    m_sync->setClock(std::move(clock));
}

// The hook runs once a response is filled in but before it is sent. Like the log sink it is read
// without a lock, so it belongs before listen().
void DevServer::setBeforeAnswer(std::function<void(const std::string& method, const std::string& path)> hook)
{
    m_beforeAnswer = std::move(hook);
}

// Turns the bearer token into a user id and token hash, or sends a 401 and returns nothing. It
// takes no lock itself; the handlers here already hold m_mutex. The hash is handed back so that
// logout and password change can tell this session from the user's others.
std::optional<DevServer::Caller> DevServer::authenticateCaller(const httplib::Request& req, httplib::Response& res)
{
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // Searching from position 0 makes this a starts-with test, and it is case-sensitive. The
    // length test turns away a header holding just the prefix with no token after it.
    if (header.rfind(prefix, 0) == 0 && header.size() > prefix.size()) {
        const std::string hash = sha256Hex(header.substr(prefix.size()));
        // The account is checked along with the token, so disabling a user shuts out open sessions
        // from the next request on.
        Stmt q(m_db,
               "SELECT u.id FROM tokens t JOIN users u ON u.id = t.user_id"
               " WHERE t.token_hash = ? AND t.revoked_at IS NULL AND u.is_active = 1");
        q.bind(1, hash);
        if (q.step()) return Caller{q.integer(0), hash};
    }
    sendError(res, 401, "unauthenticated", t(req, kSignInRequired));
    return std::nullopt;
}

// Finds the gym through the user, so a handler never takes a gym id from the request. A missing
// row or stored text that is not JSON throws, and the exception handler answers 500.
json DevServer::gymOf(long long userId)
{
    Stmt q(m_db,
           "SELECT g.id, g.name, g.slug, g.phone, g.country, g.city, g.timezone, g.currency, g.locale,"
           " g.logo_url, g.settings, g.whatsapp, g.status FROM gyms g JOIN users u ON u.gym_id = g.id"
           " WHERE u.id = ?");
    q.bind(1, userId);
    if (!q.step()) throw std::runtime_error("gym vanished");
    return json{{"id", q.integer(0)},
                {"name", q.text(1)},
                {"slug", q.text(2)},
                {"phone", q.textOrNull(3)},
                {"country", q.text(4)},
                {"city", q.textOrNull(5)},
                {"timezone", q.text(6)},
                {"currency", q.text(7)},
                {"locale", q.text(8)},
                {"logo_url", q.textOrNull(9)},
                {"settings", json::parse(q.text(10))},
                {"whatsapp", json::parse(q.text(11))},
                {"status", q.text(12)}};
}

// Adds a role check to authenticateCaller(): no valid session gives 401, a valid one with another
// role gives 403. The role is read from the database per call, so a changed role counts from the
// next request without a new sign-in.
std::optional<DevServer::Caller> DevServer::ownerCaller(const httplib::Request& req, httplib::Response& res)
{
    const auto caller = authenticateCaller(req, res);
    if (!caller) return std::nullopt;
    Stmt q(m_db, "SELECT role FROM users WHERE id = ?");
    q.bind(1, caller->userId);
    if (!q.step() || q.text(0) != "owner") {
        sendError(res, 403, "forbidden", t(req, kOwnerOnly));
        return std::nullopt;
    }
    return caller;
}

// Handlers run long after this method has returned, so they capture the local lambdas and base by
// value. Capturing those by reference would leave them dangling. The pointer to this stays usable
// because the server belongs to this object.
void DevServer::routes()
{
    auto& http = *m_http;
    const std::string base = "/api/v1";

    // Runs after the response has been handled, so the status is the final one.
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (m_log) m_log(req.method + " " + req.path + " " + std::to_string(res.status));
    });

    http.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        {
            // The versions can change at run time (dev_updates.cpp).
            std::lock_guard lock(m_mutex);
            // The headers go out as a pair or not at all. The /me handler uses the same condition
            // for app_update, so both tell the client the same thing.
            if (!m_config.appLatest.empty() && !m_config.appMin.empty()) {
                res.set_header("x-app-latest", m_config.appLatest);
                res.set_header("x-app-min", m_config.appMin);
            }
        }
        // Called outside the block above, with m_mutex released. A hook that waits or sends
        // another request therefore does not hold up other handlers.
        if (m_beforeAnswer) m_beforeAnswer(req.method, req.path);
    });

    // The library calls this for error statuses, including those the handlers set. A response that
    // already has a body keeps it; a path no route matches arrives here as an empty 404 and gets
    // the usual JSON error.
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 404) sendError(res, 404, "not_found", t(req, kNotFound));
    });

    // Catches what a handler throws, such as the "gym vanished" error. Unwinding has released the
    // handler's lock by then. The client gets a general message and the log gets method and path,
    // without the exception's text.
    http.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        if (m_log) m_log(req.method + " " + req.path + " failed");
        sendError(res, 500, "server_error", t(req, kServerError));
    });

    auto authenticate = [this](const httplib::Request& req, httplib::Response& res) {
        return authenticateCaller(req, res);
    };

    // The public view of an account, with the password hash left out. The stored 0 or 1 becomes a
    // JSON boolean.
    auto userJson = [this](long long userId) {
        Stmt q(m_db, "SELECT id, name, phone, role, is_active FROM users WHERE id = ?");
        q.bind(1, userId);
        if (!q.step()) throw std::runtime_error("user vanished");
        return json{{"id", q.integer(0)},
                    {"name", q.text(1)},
                    {"phone", q.text(2)},
                    {"role", q.text(3)},
                    {"is_active", q.integer(4) != 0}};
    };

    auto gymJson = [this](long long userId) { return gymOf(userId); };

    http.Post(base + "/auth/login", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto body = parseBody(req, res);
        if (!body) return;
        // Collects problems with both fields before answering, so a client can mark them together.
        json details = json::object();
        if (!body->contains("phone") || !(*body)["phone"].is_string() || (*body)["phone"].get<std::string>().empty())
            details["phone"] = {t(req, kFieldRequired)};
        if (!body->contains("password") || !(*body)["password"].is_string()
            || (*body)["password"].get<std::string>().empty())
            details["password"] = {t(req, kFieldRequired)};
        if (!details.empty()) return sendError(res, 422, "validation_failed", t(req, kFieldRequired), details);

        const std::string phone = (*body)["phone"];
        const std::string password = (*body)["password"];
        // Creates an empty list for a phone not seen before, whether or not an account has it. The
        // lists live in memory, so a restart clears them.
        auto& failures = m_failedLogins[phone];
        const long long now = nowSeconds();
        // Keeps failures up to and including 60 seconds old. With failures at 100, 110, 120, 130
        // and 140, a try at 160 still finds five and is refused; at 161 the first has dropped out,
        // four remain and the password is checked. A refused try is not recorded, so it does not
        // lengthen the wait.
        std::erase_if(failures, [now](long long at) { return now - at > 60; });
        if (failures.size() >= 5) return sendError(res, 429, "rate_limited", t(req, kTooManyAttempts));

        Stmt q(m_db, "SELECT id, password_hash, is_active FROM users WHERE phone = ?");
        q.bind(1, phone);
        const bool found = q.step();
        // The row is read only if one was found. An unknown phone and a wrong password get the
        // same answer and both count as failures, so the reply does not tell which phones have
        // accounts.
        if (!found || !verifyPassword(password, q.text(1))) {
            failures.push_back(now);
            return sendError(res, 401, "unauthenticated", t(req, kWrongCredentials));
        }
        // Comes after the password check, so the disabled state is told just to someone who knows
        // the password. It neither adds a failure nor clears earlier ones.
        if (q.integer(2) == 0) return sendError(res, 401, "unauthenticated", t(req, kAccountDisabled));
        const long long userId = q.integer(0);
        failures.clear();

        const json device = body->value("device", json::object());
        // The object test must come first because value() throws on other JSON types, and the
        // string test before device["id"] because a const object must not be indexed with an
        // absent key. When either fails, the request header supplies the id.
        std::string deviceId = device.is_object() && device.value("id", json()).is_string()
                                   ? device["id"].get<std::string>()
                                   : req.get_header_value("X-Device-Id");
        const std::string token = randomHex(32);
        const std::string stamp = nowIso();
        Stmt insert(m_db, "INSERT INTO tokens(token_hash, user_id, device_id, created_at) VALUES(?, ?, ?, ?)");
        // The plain token leaves in the answer below and is not stored, so it cannot be read back
        // from the database later.
        insert.bind(1, sha256Hex(token)).bind(2, userId).bindOpt(3, deviceId).bind(4, stamp);
        insert.step();
        // A device id from the header alone is recorded with the token but makes no devices row,
        // since there are no details to store.
        if (!deviceId.empty() && device.is_object()) {
            // A missing or non-string value counts as empty text, so a malformed detail does not
            // fail the login.
            auto text = [&](const char* key) {
                return device.value(key, json()).is_string() ? device[key].get<std::string>() : std::string();
            };
            Stmt upsert(m_db,
                        "INSERT INTO devices(id, user_id, name, platform, app_version, updated_at)"
                        " VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id,"
                        " name = excluded.name, platform = excluded.platform,"
                        " app_version = excluded.app_version, updated_at = excluded.updated_at");
            upsert.bind(1, deviceId)
                .bind(2, userId)
                .bindOpt(3, text("name"))
                .bindOpt(4, text("platform"))
                .bindOpt(5, text("app_version"))
                .bind(6, stamp);
            // On an existing device this moves the row to the new user and refreshes its details.
            // The push_token column is not in the update list, so a token registered earlier
            // survives a new sign-in.
            upsert.step();
        }
        sendData(res, {{"token", token}, {"user", userJson(userId)}, {"gym", gymJson(userId)}});
    });

    http.Get(base + "/me", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticate(req, res);
        if (!caller) return;
        // Read separately because userJson() leaves this flag out. The row is there:
        // authentication found the same user under the same lock.
        Stmt q(m_db, "SELECT must_change_password FROM users WHERE id = ?");
        q.bind(1, caller->userId);
        q.step();
        auto orNull = [](const std::string& s) { return s.empty() ? json(nullptr) : json(s); };
        json data{{"user", userJson(caller->userId)},
                  {"gym", gymJson(caller->userId)},
                  {"server_time", nowIso()},
                  {"must_change_password", q.integer(0) != 0},
                  {"support",
                   {{"whatsapp", orNull(m_config.supportWhatsapp)},
                    {"phone", orNull(m_config.supportPhone)},
                    {"email", orNull(m_config.supportEmail)}}},
                  {"legal", legalOf()},
                  {"notifications_unread", unreadNotifications(caller->userId)},
                  {"app_update", nullptr}};
        if (!m_config.appLatest.empty() && !m_config.appMin.empty()) {
            data["app_update"] = {{"latest_version", m_config.appLatest},
                                  {"min_supported_version", m_config.appMin},
                                  {"download_url", nullptr},
                                  {"notes", json::object()}};
        }
        sendData(res, data);
    });

    http.Post(base + "/auth/logout", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticate(req, res);
        if (!caller) return;
        // Matches on the token hash, so this session ends and the user's other devices stay signed
        // in.
        Stmt revoke(m_db, "UPDATE tokens SET revoked_at = ? WHERE token_hash = ?");
        revoke.bind(1, nowIso()).bind(2, caller->tokenHash);
        revoke.step();
        sendData(res, json::object());
    });

    http.Post(base + "/auth/change-password", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticate(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        // The null default makes an absent field and an explicit null fail the same string test
        // below.
        const json current = body->value("current_password", json());
        const json next = body->value("new_password", json());
        json details = json::object();
        if (!current.is_string()) details["current_password"] = {t(req, kFieldRequired)};
        if (!next.is_string()) details["new_password"] = {t(req, kFieldRequired)};
        if (!details.empty()) return sendError(res, 422, "validation_failed", t(req, kFieldRequired), details);

        Stmt q(m_db, "SELECT password_hash FROM users WHERE id = ?");
        q.bind(1, caller->userId);
        q.step();
        if (!verifyPassword(current.get<std::string>(), q.text(0)))
            return sendError(res, 422, "validation_failed", t(req, kCurrentWrong),
                             {{"current_password", {t(req, kCurrentWrong)}}});
        const std::string password = next.get<std::string>();
        // Length in characters, not bytes: Arabic letters take two bytes each.
        size_t characters = 0;
        // Counts the bytes that start a UTF-8 character; continuation bytes have the form 10xxxxxx
        // and are skipped. Four Arabic letters and three digits take 11 bytes but count as 7
        // characters, which is too short.
        for (unsigned char c : password) characters += (c & 0xC0) != 0x80;
        if (characters < 8)
            return sendError(res, 422, "validation_failed", t(req, kTooShort), {{"new_password", {t(req, kTooShort)}}});
        if (password == current.get<std::string>())
            return sendError(res, 422, "validation_failed", t(req, kSamePassword),
                             {{"new_password", {t(req, kSamePassword)}}});
        const std::string stamp = nowIso();
        Stmt update(m_db, "UPDATE users SET password_hash = ?, must_change_password = 0, updated_at = ? WHERE id = ?");
        // Storing the new hash also clears must_change_password, so /me stops reporting it.
        update.bind(1, hashPassword(password)).bind(2, stamp).bind(3, caller->userId);
        update.step();
        // Other sessions of this account end; this one stays signed in.
        Stmt revoke(m_db,
                    "UPDATE tokens SET revoked_at = ? WHERE user_id = ? AND token_hash <> ? AND revoked_at IS NULL");
        // The third value is this session's own hash, which the statement leaves out. Tokens
        // revoked earlier keep their original timestamp.
        revoke.bind(1, stamp).bind(2, caller->userId).bind(3, caller->tokenHash);
        revoke.step();
        sendData(res, json::object());
    });

    http.Put(base + "/devices/push-token", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticate(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        // A string sets the push token. Null clears it, and so does a body without the field,
        // because the default is null.
        const json token = body->value("token", json());
        if (!token.is_string() && !token.is_null())
            return sendError(res, 422, "validation_failed", t(req, kBadRequest), {{"token", {t(req, kBadRequest)}}});
        const std::string deviceId = req.get_header_value("X-Device-Id");
        // The device id is the primary key of the row written next, and for this route it comes
        // from the header alone.
        if (deviceId.empty()) return sendError(res, 422, "validation_failed", t(req, kDeviceRequired));
        Stmt upsert(m_db,
                    "INSERT INTO devices(id, user_id, push_token, updated_at) VALUES(?, ?, ?, ?)"
                    " ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id,"
                    " push_token = excluded.push_token, updated_at = excluded.updated_at");
        upsert.bind(1, deviceId).bind(2, caller->userId);
        if (token.is_string())
            upsert.bind(3, token.get<std::string>());
        else
            upsert.bindNull(3);
        upsert.bind(4, nowIso());
        // For a device not known yet this makes a row without name or platform, which a later
        // login with device details fills in.
        upsert.step();
        sendData(res, json::object());
    });

    http.Post(base + "/sync/push", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticate(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        // The pusher's identity, role and price right come from the session and the database, so
        // nothing in the pushed body can raise them.
        Pusher pusher;
        pusher.userId = caller->userId;
        {
            Stmt role(m_db, "SELECT role FROM users WHERE id = ?");
            role.bind(1, caller->userId);
            if (role.step()) pusher.role = role.text(0);
        }
        const json settings = gymJson(caller->userId)["settings"];
        // Just the JSON boolean true grants this. A missing key, the number 1 or the text "true"
        // all count as no.
        pusher.staffCanOverridePrice = settings.value("staff_can_override_price", json(false)) == json(true);
        try {
            const json answer = m_sync->push(*body, pusher);
            // Comes after the push because it needs the answer. When push() throws
            // SyncRequestError this line is skipped and the client gets a 422; other exceptions
            // end as a 500.
            notifyPayments(caller->userId, *body, answer);
            sendData(res, answer);
        } catch (const SyncRequestError&) {
            sendError(res, 422, "validation_failed", t(req, kBadRequest));
        }
    });

    http.Get(base + "/sync/pull", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticate(req, res);
        if (!caller) return;
        // Stays empty when the parameter is absent, which keeps a first pull distinct from one
        // that sends an empty cursor.
        std::optional<std::string> cursor;
        if (req.has_param("cursor")) cursor = req.get_param_value("cursor");
        int limit = 500;
        if (req.has_param("limit")) {
            const std::string text = req.get_param_value("limit");
            // Digits only and at most six of them, so the largest value is 999999 and std::stoi
            // can neither fail nor overflow. "-5", "1e3" and an empty value get a 422; "0" passes
            // and is left to pull().
            if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
                return sendError(res, 422, "validation_failed", t(req, kBadRequest));
            limit = std::stoi(text);
        }
        try {
            sendJson(res, 200, m_sync->pull(cursor, limit));
        } catch (const SyncRequestError&) {
            sendError(res, 422, "validation_failed", t(req, kBadRequest));
        }
    });

    auto owner = [this](const httplib::Request& req, httplib::Response& res) { return ownerCaller(req, res); };
    // Turns a SyncStore field error into a 422 that names the field. The problem "required" has
    // its own text, and other problems share the invalid-value one.
    auto refusePlanField = [](const httplib::Request& req, httplib::Response& res, const SyncStore::PlanFieldError& e) {
        const std::string message = t(req, e.problem == "required" ? kFieldRequired : kInvalidValue);
        sendError(res, 422, "validation_failed", message, {{e.field, {message}}});
    };
    // The route pattern has already ensured digits. Fifteen of them stay far below the limit of
    // long long, so std::stoll cannot overflow; a longer id gives nothing, and the callers answer
    // 404 as for an unknown plan.
    auto planId = [](const httplib::Request& req) -> std::optional<long long> {
        const std::string text = req.matches[1];
        if (text.empty() || text.size() > 15) return std::nullopt;
        return std::stoll(text);
    };

    http.Get(base + "/plans", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        if (!owner(req, res)) return;
        // The value must be exactly "1"; "true" or an empty value leaves inactive plans out.
        const bool inactiveToo = req.has_param("include_inactive") && req.get_param_value("include_inactive") == "1";
        sendData(res, m_sync->plans(inactiveToo));
    });

    http.Post(base + "/plans", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = owner(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        // New plans take the gym's currency; a body never sets it.
        const std::string currency = gymJson(caller->userId)["currency"];
        const auto made = m_sync->createPlan(*body, currency);
        // The result holds either the field error or the finished plan. The error is tested first
        // because std::get<json> would throw on it.
        if (const auto* error = std::get_if<SyncStore::PlanFieldError>(&made)) return refusePlanField(req, res, *error);
        sendData(res, std::get<json>(made));
    });

    http.Patch(base + R"(/plans/(\d+))", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = owner(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        const auto id = planId(req);
        // Empty for two reasons that share one 404: the id was too long to convert, or
        // updatePlan() returned nothing.
        const auto changed = id ? m_sync->updatePlan(*id, *body, caller->userId) : std::nullopt;
        if (!changed) return sendError(res, 404, "not_found", t(req, kPlanNotFound));
        if (const auto* error = std::get_if<SyncStore::PlanFieldError>(&*changed))
            return refusePlanField(req, res, *error);
        sendData(res, std::get<json>(*changed));
    });

    http.Get(base + R"(/plans/(\d+)/price-history)", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        if (!owner(req, res)) return;
        const auto id = planId(req);
        // The plan is looked up first so that an unknown id gives a 404 rather than a history for
        // a plan that does not exist.
        if (!id || !m_sync->plan(*id)) return sendError(res, 404, "not_found", t(req, kPlanNotFound));
        sendData(res, m_sync->priceHistory(*id));
    });

    // The member of a photo route: answered already (and none) when the id is not a plain
    // id or names no member of the gym.
    auto photoMember = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<std::string> {
        const std::string id = req.matches[1];
        // The route pattern accepts anything but a slash, so the form of the id is checked here
        // before it reaches the member lookup.
        if (!isPlainId(id)) {
            sendError(res, 422, "validation_failed", t(req, kBadMemberId), {{"id", {t(req, kBadMemberId)}}});
            return std::nullopt;
        }
        if (!m_sync->member(id)) {
            sendError(res, 404, "not_found", t(req, kMemberNotFound));
            return std::nullopt;
        }
        return id;
    };

    http.Post(base + R"(/members/([^/]+)/photo)", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticate(req, res);
        if (!caller) return;
        const auto id = photoMember(req, res);
        if (!id) return;
        auto refuse = [&](const Text& why) {
            sendError(res, 422, "validation_failed", t(req, why), {{"photo", {t(req, why)}}});
        };
        // The tests run from the outside in: a form body, a part named photo, then content in it.
        // A missing and an empty photo get the same answer.
        if (!req.is_multipart_form_data() || !req.has_file("photo") || req.get_file_value("photo").content.empty())
            return refuse(kPhotoRequired);
        const std::string content = req.get_file_value("photo").content;
        if (content.size() > kPhotoMaxBytes) return refuse(kPhotoTooLarge);
        // A JPEG starts with the bytes FF D8 FF. The size test guards the indexing, and the casts
        // matter because a signed char holding FF reads as -1 and would never equal 255. The rest
        // of the content is not examined.
        if (content.size() < 3 || static_cast<unsigned char>(content[0]) != 0xFF
            || static_cast<unsigned char>(content[1]) != 0xD8 || static_cast<unsigned char>(content[2]) != 0xFF)
            return refuse(kPhotoNotJpeg);
        // A new name per upload gives a replaced photo a new address, so a client cannot go on
        // showing a cached old picture. The download route expects exactly 32 lowercase hex
        // digits, so the two must change together.
        const std::string token = randomHex(16);
        const std::string stamp = nowIso();
        Stmt store(m_db,
                   "INSERT INTO member_photos(member_id, token, content, updated_at) VALUES(?, ?, ?, ?)"
                   " ON CONFLICT(member_id) DO UPDATE SET token = excluded.token, content = excluded.content,"
                   " updated_at = excluded.updated_at");
        store.bind(1, *id).bind(2, token).bindBlob(3, content).bind(4, stamp);
        // A member has at most one photo row. Replacing it overwrites the old token too, so the
        // earlier address stops working.
        store.step();
        const std::string url = photoUrl(token);
        // Passes the address to SyncStore with the same timestamp as the photo row, so the
        // member's data and the stored image agree.
        m_sync->setMemberPhoto(*id, url, stamp);
        sendData(res, {{"photo_url", url}, {"photo_updated_at", stamp}});
    });

    http.Delete(base + R"(/members/([^/]+)/photo)", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticate(req, res);
        if (!caller) return;
        const auto id = photoMember(req, res);
        if (!id) return;
        // Deleting when there is no photo changes no row and still succeeds, so a client can
        // repeat the request.
        Stmt drop(m_db, "DELETE FROM member_photos WHERE member_id = ?");
        drop.bind(1, *id);
        drop.step();
        m_sync->setMemberPhoto(*id, nullptr, nullptr);
        sendData(res, {{"photo_url", nullptr}, {"photo_updated_at", nullptr}});
    });

    // The photo address itself: fetched without the session token, as downloads are, so
    // the unguessable name is what guards it.
    http.Get(R"(/files/member-photos/([0-9a-f]{32})\.jpg)",
             [this](const httplib::Request& req, httplib::Response& res) {
                 std::lock_guard lock(m_mutex);
                 Stmt q(m_db, "SELECT content FROM member_photos WHERE token = ?");
                 q.bind(1, std::string(req.matches[1]));
                 // After a replacement or a deletion the old token is no longer in the table, so
                 // its address ends here.
                 if (!q.step()) return sendError(res, 404, "not_found", t(req, kNotFound));
                 res.status = 200;
                 res.set_content(q.blob(0), "image/jpeg");
             });

    // These add their routes to the same server under the same prefix. The library takes the first
    // pattern that matches in order of registration, so for the same method the routes above win
    // over an overlapping one added here.
    notificationRoutes(base);
    reportRoutes(base);
    cardRoutes(base);
    accountRoutes(base);
    gymRoutes(base);
    updateRoutes(base);
}

}  // namespace korvane::devserver
