// Member cards: sending, card messages and the gym logo (card settings travel in
// PATCH /gym, dev_gym.cpp).
#include "dev_http.h"
#include "dev_server.h"
#include "dev_sqlite.h"

#include <sqlite3.h>

namespace korvane::devserver {

using nlohmann::json;

namespace {

inline const Text kCardNeedsPhone{"The member has no phone number.", "لا رقم هاتف لهذا العضو."};
inline const Text kLogoRequired{"Attach the logo.", "أرفق الشعار."};
inline const Text kLogoTooLarge{"The logo is larger than 2 MB.", "الشعار أكبر من 2 ميغابايت."};
inline const Text kLogoNotImage{"The logo must be a PNG, JPEG or WebP image.",
                                "يجب أن يكون الشعار صورة PNG أو JPEG أو WebP."};

// Compared with the byte length of the uploaded content by a strict "greater than", so a logo of
// exactly 2097152 bytes is still accepted. The text of kLogoTooLarge repeats this limit and has to
// change with it.
constexpr size_t kCardLogoMaxBytes = 2 * 1024 * 1024;

// The image type by its first bytes; empty for anything else.
std::string cardLogoType(const std::string& bytes)
{
    // The length test must come first: compare throws when its start lies past the end of the
    // string, so a very short upload would raise an exception instead of being refused. With at =
    // 8 and n = 4 the content needs at least 12 bytes.
    auto starts = [&](const char* magic, size_t n, size_t at = 0) {
        return bytes.size() >= at + n && bytes.compare(at, n, magic, n) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return "image/png";
    if (starts("\xFF\xD8\xFF", 3)) return "image/jpeg";
    // RIFF is a container shared with other formats such as WAV, so the form name at offset 8 has
    // to match too. Bytes 4 to 7 hold the chunk size, which differs per file and is not looked at.
    if (starts("RIFF", 4) && starts("WEBP", 4, 8)) return "image/webp";
    return {};
}

// Columns are read by position, so each SELECT passed here must list id, member_id, recipient,
// status, error, sent_at, created_at in that order. The type and channel are constants in the
// answer and have no column in the table.
json cardMessageOf(const Stmt& q)
{
    return {{"id", q.integer(0)},       {"member_id", q.text(1)},       {"type", "card"},
            {"channel", "whatsapp"},    {"recipient", q.textOrNull(2)}, {"status", q.text(3)},
            {"error", q.textOrNull(4)}, {"sent_at", q.textOrNull(5)},   {"created_at", q.text(6)}};
}

}  // namespace

// Creates the two tables, then registers the handlers. They capture this, so the DevServer must
// outlive the http server that calls them.
void DevServer::cardRoutes(const std::string& base)
{
    // IF NOT EXISTS keeps the rows of an earlier start. The nullable columns follow the outcome: a
    // sent row has sent_at and no error, a skipped row has an error and no sent_at.
    exec(R"(CREATE TABLE IF NOT EXISTS card_messages(
        id INTEGER PRIMARY KEY AUTOINCREMENT, member_id TEXT NOT NULL, recipient TEXT, status TEXT NOT NULL,
        error TEXT, sent_at TEXT, created_at TEXT NOT NULL))");
    exec(R"(CREATE TABLE IF NOT EXISTS gym_logos(
        token TEXT PRIMARY KEY, content BLOB NOT NULL, content_type TEXT NOT NULL))");

    auto& http = *m_http;

    // The link state and the day's counter decide: paused, the cap reached, not connected
    // (each a skip with its reason), else sent.
    http.Post(base + R"(/members/([^/]+)/card/send)", [this](const httplib::Request& req, httplib::Response& res) {
        // Held for the whole request, because sent_today is read, compared with the cap and
        // written back in separate steps. Two sends running between those steps could both take
        // the last place of the day.
        std::lock_guard lock(m_mutex);
        const auto caller = authenticateCaller(req, res);
        if (!caller) return;
        const std::string id = req.matches[1];
        if (!isPlainId(id))
            return sendError(res, 422, "validation_failed", t(req, kBadMemberId), {{"id", {t(req, kBadMemberId)}}});
        const auto member = m_sync->member(id);
        if (!member) return sendError(res, 404, "not_found", t(req, kMemberNotFound));
        // The default covers a missing key, while a phone stored as null comes back as null; both
        // then fail the is_string test below. That test must stay ahead of get, which throws on a
        // value that is not a string.
        const json phone = member->value("phone", json(nullptr));
        if (!phone.is_string() || phone.get<std::string>().empty())
            return sendError(res, 422, "validation_failed", t(req, kCardNeedsPhone),
                             {{"phone", {t(req, kCardNeedsPhone)}}});

        json gym = gymOf(caller->userId);
        json whatsapp = gym["whatsapp"];
        // Missing keys read as not linked, no cap and nothing sent, so a gym with an empty
        // whatsapp object gets a skipped card rather than an exception.
        const std::string link = whatsapp.value("status", "unlinked");
        const long long cap = whatsapp.value("daily_cap", 0LL);
        const long long sentToday = whatsapp.value("sent_today", 0LL);
        json error = nullptr;
        // With a cap of 50, a connected gym at sent_today 49 sends and moves to 50, and the next
        // request is skipped with whatsapp_daily_cap. A cap of 0 or less means no limit. Other
        // link states name themselves in the error, so "unlinked" gives whatsapp_unlinked.
        if (link == "paused") {
            error = "whatsapp_paused";
        } else if (link == "connected" && cap > 0 && sentToday >= cap) {
            error = "whatsapp_daily_cap";
        } else if (link != "connected") {
            error = "whatsapp_" + link;
        }
        const std::string status = error.is_null() ? "sent" : "skipped";
        const std::string now = nowIso();
        const json sentAt = status == "sent" ? json(now) : json(nullptr);
        // Only a sent card uses up the day's count. The whole object is written back with one key
        // changed, so the status, cap and number stored beside it survive.
        if (status == "sent") {
            whatsapp["sent_today"] = sentToday + 1;
            Stmt update(m_db, "UPDATE gyms SET whatsapp = ? WHERE id = ?");
            update.bind(1, whatsapp.dump()).bind(2, gym["id"].get<long long>());
            update.step();
        }
        // A skipped card gets a row as well, so the message list shows the reason, and the request
        // still succeeds.
        Stmt insert(m_db,
                    "INSERT INTO card_messages(member_id, recipient, status, error, sent_at, created_at)"
                    " VALUES(?, ?, ?, ?, ?, ?)");
        insert.bind(1, id).bind(2, phone.get<std::string>()).bind(3, status);
        if (error.is_string())
            insert.bind(4, error.get<std::string>());
        else
            insert.bindNull(4);
        if (sentAt.is_string())
            insert.bind(5, now);
        else
            insert.bindNull(5);
        insert.bind(6, now);
        insert.step();
        // The member gets the same status, time and error as the message row, so the two records
        // tell the same story.
        m_sync->setMemberCard(id, status, sentAt, error);
        Stmt q(m_db,
               "SELECT id, member_id, recipient, status, error, sent_at, created_at FROM card_messages"
               " WHERE id = ?");
        q.bind(1, static_cast<long long>(sqlite3_last_insert_rowid(m_db)));
        q.step();
        sendData(res, cardMessageOf(q));
    });

    http.Get(base + "/messages", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        if (!authenticateCaller(req, res)) return;
        const std::string type = req.get_param_value("type");
        long long limit = 20;
        // stoll throws when the text has no number or one too large for a long long, and both
        // become a 422 here. A number that parses is never refused: the clamp below turns 0 into 1
        // and 500 into 100.
        try {
            if (req.has_param("limit")) limit = std::stoll(req.get_param_value("limit"));
        } catch (const std::exception&) {
            return sendError(res, 422, "validation_failed", t(req, kInvalidValue),
                             {{"limit", {t(req, kInvalidValue)}}});
        }
        limit = std::clamp(limit, 1LL, 100LL);
        // Stays an empty array when another type is asked for, so the caller gets an empty list
        // and not an error.
        json list = json::array();
        // Card messages are the only kind kept here.
        if (type.empty() || type == "card") {
            const std::string member = req.get_param_value("member_id");
            // One statement serves both cases, which is why the member id is bound twice: an empty
            // id makes the first condition true for each row, otherwise the second one filters.
            // The highest id, the newest message, comes first.
            Stmt q(m_db,
                   "SELECT id, member_id, recipient, status, error, sent_at, created_at FROM card_messages"
                   " WHERE (? = '' OR member_id = ?) ORDER BY id DESC LIMIT ?");
            q.bind(1, member).bind(2, member).bind(3, limit);
            while (q.step()) list.push_back(cardMessageOf(q));
        }
        sendData(res, list);
    });

    http.Post(base + "/gym/logo", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        const auto caller = ownerCaller(req, res);
        if (!caller) return;
        auto refuse = [&](const Text& why) {
            sendError(res, 422, "validation_failed", t(req, why), {{"logo", {t(req, why)}}});
        };
        // An empty file counts as no file, so the caller is asked to attach one instead of being
        // told that the image type is wrong.
        if (!req.is_multipart_form_data() || !req.has_file("logo") || req.get_file_value("logo").content.empty())
            return refuse(kLogoRequired);
        const std::string content = req.get_file_value("logo").content;
        if (content.size() > kCardLogoMaxBytes) return refuse(kLogoTooLarge);
        // The type comes from the bytes alone, whatever the upload declares. It is stored with the
        // logo and becomes the Content-Type when the logo is served.
        const std::string type = cardLogoType(content);
        if (type.empty()) return refuse(kLogoNotImage);
        // A new name for every upload, so a cached copy of the old logo is never mistaken.
        const std::string token = randomHex(16);
        // The content is stored before the gym is pointed at it, so logo_url does not name a logo
        // that is not there yet. Rows of earlier uploads stay, and their addresses keep answering.
        Stmt store(m_db, "INSERT INTO gym_logos(token, content, content_type) VALUES(?, ?, ?)");
        store.bind(1, token).bindBlob(2, content).bind(3, type);
        store.step();
        // An IPv6 address needs brackets inside a URL, or its colons could not be told from the
        // one before the port.
        const std::string host = m_host == "::1" ? "[::1]" : m_host;
        const std::string url = "http://" + host + ":" + std::to_string(m_port) + "/files/gym-logos/" + token;
        const long long gymId = gymOf(caller->userId)["id"].get<long long>();
        Stmt update(m_db, "UPDATE gyms SET logo_url = ? WHERE id = ?");
        update.bind(1, url).bind(2, gymId);
        update.step();
        sendData(res, gymOf(caller->userId));
    });

    // The logo itself: fetched with no header at all, so the unguessable name guards it.
    http.Get(R"(/files/gym-logos/([0-9a-f]{32}))", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        Stmt q(m_db, "SELECT content, content_type FROM gym_logos WHERE token = ?");
        q.bind(1, std::string(req.matches[1]));
        if (!q.step()) return sendError(res, 404, "not_found", t(req, kNotFound));
        res.status = 200;
        res.set_content(q.blob(0), q.text(1));
    });
}

}  // namespace korvane::devserver
