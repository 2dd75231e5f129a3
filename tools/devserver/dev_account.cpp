// The gym's WhatsApp link (simulated: a QR code, then connected after a configured
// delay), the export link of all the gym's data, and the account-deletion request.
#include "dev_http.h"
#include "dev_server.h"
#include "dev_sqlite.h"

#include <sqlite3.h>

namespace korvane::devserver {

using nlohmann::json;

namespace {

inline const Text kNumberFirst{"Save the gym's WhatsApp number first.", "احفظ رقم واتساب النادي أولاً."};
inline const Text kNoProvider{"WhatsApp sending is not set up for this gym.",
                              "الإرسال عبر واتساب غير مفعّل لهذا النادي."};
inline const Text kTooManyExports{"Too many exports this hour.", "طلبات تصدير كثيرة خلال ساعة."};
inline const Text kNoteTooLong{"The note is longer than 1000 characters.", "الملاحظة أطول من 1000 حرف."};

// A 84 x 84 PNG drawn like a QR code: what a phone would scan.
constexpr const char* kSampleQrPng =
    "iVBORw0KGgoAAAANSUhEUgAAAFQAAABUCAAAAAA5AE8dAAAAv0lEQVR42u2YMRbAIAhDvf+l6dLXwUIS2k4lTPrU7xCM6Fog4oysvZ7GEGgkwebQdYbGDtjb1UZl39B0EAlj6HdCGapD7affQrv316vbdDiUCcIMZjJUMeVdoMpgrjmGBkpylvTpxobeRECiIJEMDXkRe6wZmudyJRBM8mTMUJzElcHQQmM4VC0qsjY6LJOhyoVXFRTt18kgKCp2kZnAE2Vo6wFBD4ehElQRsfWD9nOoYijKJ6Oh/X+UbuE2EHoAD+6CQ09rltUAAAAASUVORK5CYII=";

// Only sets the expires_at sent to the client; the change to connected follows
// m_config.whatsappConnectAfterSeconds instead.
constexpr auto kLinkLifetime = std::chrono::seconds(60);

}  // namespace

// Creates the tables its handlers use, then registers the handlers on m_http. Each handler takes
// m_mutex before anything else, because they share the database and the link and export times held
// in members.
void DevServer::accountRoutes(const std::string& base)
{
    exec(R"(CREATE TABLE IF NOT EXISTS export_files(
        token TEXT PRIMARY KEY, content BLOB NOT NULL, created_at TEXT NOT NULL))");
    exec(R"(CREATE TABLE IF NOT EXISTS deletion_requests(
        id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, note TEXT, created_at TEXT NOT NULL))");

    auto& http = *m_http;

    // The link's state; a link started long enough ago reads connected from now on.
    auto storeWhatsApp = [this](long long gymId, const json& whatsapp) {
        // Replaces the whole JSON value, so pass the complete object from currentWhatsApp with its
        // changes; a partial one would lose the number and the provider.
        Stmt update(m_db, "UPDATE gyms SET whatsapp = ? WHERE id = ?");
        update.bind(1, whatsapp.dump()).bind(2, gymId);
        update.step();
    };
    // No timer runs: the change to connected happens, and is stored, when a request reads the
    // state. With a delay of 5 seconds, a read after 3 still gives "linking" and one after 6 gives
    // "connected". Call it with m_mutex held, since it may reset m_linkStartedAt.
    auto currentWhatsApp = [this, storeWhatsApp](long long userId) {
        json gym = gymOf(userId);
        json whatsapp = gym["whatsapp"];
        // The start time must be present as well as the status, because it is dereferenced next; a
        // stored "linking" without one stays as it is.
        if (whatsapp.value("status", "") == "linking" && m_linkStartedAt
            && std::chrono::steady_clock::now() - *m_linkStartedAt
                   >= std::chrono::seconds(m_config.whatsappConnectAfterSeconds)) {
            whatsapp["status"] = "connected";
            whatsapp["linked_at"] = nowIso();
            whatsapp["last_error"] = nullptr;
            m_linkStartedAt.reset();
            storeWhatsApp(gym["id"].get<long long>(), whatsapp);
        }
        return std::make_pair(gym["id"].get<long long>(), whatsapp);
    };

    // The helpers are captured by value: they are locals of accountRoutes and would be gone by the
    // time a request arrives if held by reference.
    http.Get(base + "/gym/whatsapp", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        sendData(res, currentWhatsApp(caller->userId).second);
    });

    http.Post(base + "/gym/whatsapp/link", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        auto [gymId, whatsapp] = currentWhatsApp(caller->userId);
        const json number = whatsapp.value("number", json(nullptr));
        // A missing number reads as null and is refused like an empty one. The type is tested
        // first because get<std::string>() throws on anything but a string.
        if (!number.is_string() || number.get<std::string>().empty())
            return sendError(res, 422, "validation_failed", t(req, kNumberFirst),
                             {{"whatsapp.number", {t(req, kNumberFirst)}}});
        const std::string provider = whatsapp.value("provider", "none");
        if (provider.empty() || provider == "none") return sendError(res, 409, "conflict", t(req, kNoProvider));
        whatsapp["status"] = "linking";
        // Clears the time of an earlier connection, which would otherwise show beside the new
        // "linking" status.
        whatsapp["linked_at"] = nullptr;
        storeWhatsApp(gymId, whatsapp);
        // Linking again while a link is pending starts the delay over.
        m_linkStartedAt = std::chrono::steady_clock::now();
        sendData(res, {{"qr", std::string("data:image/png;base64,") + kSampleQrPng},
                       {"pairing_code", "KRVN-" + randomHex(2)},
                       {"expires_at", isoAt(std::chrono::system_clock::now() + kLinkLifetime)},
                       {"status", "linking"}});
    });

    http.Delete(base + "/gym/whatsapp/link", [=, this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        // Starting from the stored object keeps the number and the provider, so the gym can link
        // again without entering them anew.
        auto [gymId, whatsapp] = currentWhatsApp(caller->userId);
        whatsapp["status"] = "unlinked";
        whatsapp["linked_at"] = nullptr;
        m_linkStartedAt.reset();
        storeWhatsApp(gymId, whatsapp);
        sendData(res, json::object());
    });

    // A file of the gym's members made on request, served from a loopback address under
    // an unguessable name; a configured number of exports per hour, then 429.
    http.Post(base + "/gym/export-link", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        const auto now = std::chrono::steady_clock::now();
        // A sliding hour, not a clock hour: with a limit of 3, exports at 10:00, 10:20 and 10:40
        // block a fourth until 11:00, when the first drops out. Refused requests are not recorded,
        // so retrying does not lengthen the wait. The list is shared by all callers.
        std::erase_if(m_exportTimes, [&](auto at) { return now - at >= std::chrono::hours(1); });
        if (static_cast<int>(m_exportTimes.size()) >= m_config.exportsPerHour)
            return sendError(res, 429, "rate_limited", t(req, kTooManyExports));
        m_exportTimes.push_back(now);

        std::string content = "table,id,name\n";
        // A member without a name still gets a row, with the last column empty: "members,m1,".
        for (const json& member : m_sync->rows("members")) {
            content +=
                "members," + member.value("id", std::string()) + "," + member.value("name", std::string()) + "\n";
        }
        // Must come out as 32 lower-case hex digits, or the download route's pattern will not
        // match the link.
        const std::string token = randomHex(16);
        Stmt store(m_db, "INSERT INTO export_files(token, content, created_at) VALUES(?, ?, ?)");
        // The content is stored now, so a later download gives the members as they were at this
        // request.
        store.bind(1, token).bindBlob(2, content).bind(3, nowIso());
        store.step();
        // An IPv6 address needs brackets in a URL, where its colons would otherwise run into the
        // port's.
        const std::string host = m_host == "::1" ? "[::1]" : m_host;
        sendData(res, {{"url", "http://" + host + ":" + std::to_string(m_port) + "/files/exports/" + token + ".csv"},
                       {"dataset", body->value("dataset", "all")},
                       {"format", body->value("format", "xlsx")}});
    });

    // Stands outside base and asks for no signed-in caller: the token in the path is what opens
    // the file, so a browser can follow the link directly.
    http.Get(R"(/files/exports/([0-9a-f]{32})\.csv)", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        Stmt q(m_db, "SELECT content FROM export_files WHERE token = ?");
        q.bind(1, std::string(req.matches[1]));
        if (!q.step()) return sendError(res, 404, "not_found", t(req, kNotFound));
        res.status = 200;
        // The blob is read while the statement still stands on its row.
        res.set_content(q.blob(0), "text/csv");
    });

    // Any signed-in user; the note is kept as sent. Nothing is deleted here.
    http.Post(base + "/account/deletion-request", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = authenticateCaller(req, res);
        if (!caller) return;
        const auto body = parseBody(req, res);
        if (!body) return;
        json note = body->value("note", json(nullptr));
        // Counts UTF-8 characters, not bytes, by skipping continuation bytes (10xxxxxx). The
        // letter "م" is D9 85: D9 counts, 85 does not, so 1000 Arabic letters pass although they
        // take 2000 bytes.
        const auto characters = [](const std::string& text) {
            return std::count_if(text.begin(), text.end(), [](unsigned char ch) { return (ch & 0xC0) != 0x80; });
        };
        // A missing or null note is accepted. The string test comes before the count, since
        // get<std::string>() would throw on a number or an object.
        if (!note.is_null() && (!note.is_string() || characters(note.get<std::string>()) > 1000))
            return sendError(res, 422, "validation_failed", t(req, kNoteTooLong), {{"note", {t(req, kNoteTooLong)}}});
        Stmt insert(m_db, "INSERT INTO deletion_requests(user_id, note, created_at) VALUES(?, ?, ?)");
        insert.bind(1, caller->userId);
        // No note is stored as NULL, which keeps it apart from an empty note.
        if (note.is_string())
            insert.bind(2, note.get<std::string>());
        else
            insert.bindNull(2);
        insert.bind(3, nowIso());
        insert.step();
        sendData(res, {{"status", "received"}});
    });
}

}  // namespace korvane::devserver
