#pragma once
// Configuration of the development server: an INI file with the demo gym and its
// accounts. Passwords appear only as PBKDF2 hashes.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::devserver {

struct DemoUser {
    std::string name;
    std::string phone;  // E.164
    std::string role;   // owner, staff, checkin
    std::string passwordHash;
    bool mustChangePassword = false;
    // The account's id; 0 lets the database give the next one. Seed rows name their
    // performers by these ids.
    long long id = 0;
};

struct DemoGym {
    std::string name;
    std::string slug;
    std::string phone;
    std::string country = "SY";
    std::string city;
    std::string timezone = "Asia/Damascus";
    std::string currency = "SYP";
    std::string locale = "ar";
};

// A row the server starts with ([plan.x], [member.x], [subscription.x], [payment.x],
// [daily_entry.x], [checkin.x], [expense.x], [card_template.x] sections):
// its table and its fields as written in the file.
struct SeedRecord {
    std::string table;
    std::map<std::string, std::string> fields;
};

// A notification the server starts with ([notification.x] sections), added once.
struct SeedNotification {
    std::string key;        // the section name
    std::string userPhone;  // the account it belongs to (E.164)
    std::string type;
    std::string title;
    std::string body;
    std::string data = "{}";        // a JSON object
    bool read = false;              // read when the server starts
    std::string createdAt = "now";  // now, now-Nd, now-Nh, now-Nm or ISO-8601 UTC
};

struct DevConfig {
    int port = 8787;
    std::string appLatest;  // "x-app-latest"; empty: header not sent
    std::string appMin;     // "x-app-min"
    std::string supportWhatsapp;
    std::string supportPhone;
    std::string supportEmail;
    // [legal]: /me's "legal" (null without a version). An address starting with "/"
    // is on this server, which answers it with a short page.
    std::string legalVersion;
    std::string legalTermsUrl;
    std::string legalPrivacyUrl;
    DemoGym gym;
    std::vector<DemoUser> users;
    std::vector<SeedRecord> seeds;
    // [whatsapp]: the gym's link state at the first start (status, daily_cap, sent_today).
    std::map<std::string, std::string> whatsapp;
    // [whatsapp_link] connect_after_seconds: a started link reads connected after this.
    int whatsappConnectAfterSeconds = 20;
    // [export] per_hour: export links a gym gets per hour before 429.
    int exportsPerHour = 10;
    std::vector<SeedNotification> notifications;
};

// Sections and key = value lines; ';' and '#' start comments. Throws on errors.
std::map<std::string, std::map<std::string, std::string>> parseIni(const std::string& text);
DevConfig loadConfig(const std::string& path);

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"
std::string hashPassword(const std::string& password, int iterations = 120000);
bool verifyPassword(const std::string& password, const std::string& encoded);

std::string randomHex(int bytes);
std::string sha256Hex(const std::string& data);

}  // namespace korvane::devserver
