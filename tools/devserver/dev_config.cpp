/*
 * Turns the server's INI text into a checked DevConfig, and supplies the password hashing, random
 * tokens and digests. loadConfig reads the whole file, has parseIni split it into a map of
 * sections, copies the fixed sections, then walks the map by name prefix for accounts, seed rows
 * and notifications, throwing at the first bad entry. hashPassword and verifyPassword share one
 * key derivation and one four-part text format, so a change to either has to be matched in the
 * other. No state is kept between calls.
 */
#include "dev_config.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvane::devserver {

namespace {

// Text that is all whitespace gives an empty string. Both positions are inclusive, hence the + 1:
// in " a b " they are 1 and 3, so three characters, "a b", are kept.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The bytes must be unsigned: shifting a negative char would give a negative index into digits.
// 0xAF is written as "af", high half first.
std::string toHex(const unsigned char* data, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xf];
    }
    return out;
}

// The reverse of toHex. An odd length throws here and a pair that does not start as a number
// throws inside stoi; verifyPassword relies on that to reject a damaged salt.
std::string fromHex(const std::string& hex)
{
    if (hex.size() % 2) throw std::runtime_error("bad hex");
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The salt is the raw bytes, not their hex text, and both callers must pass it that way or the
// hashes will not match. The 32 bytes derived come back as 64 lowercase hex digits.
std::string pbkdf2(const std::string& password, const std::string& salt, int iterations)
{
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof out, out)
        != 1)
        throw std::runtime_error("pbkdf2 failed");
    return toHex(out, sizeof out);
}

}  // namespace

// Sections and keys come back in name order, not file order, so "plan.10" is visited before
// "plan.2". A section that appears twice is merged, a repeated key keeps its last value, and keys
// ahead of the first section go under the empty name.
std::map<std::string, std::map<std::string, std::string>> parseIni(const std::string& text)
{
    std::map<std::string, std::map<std::string, std::string>> out;
    std::istringstream in(text);
    std::string line;
    std::string section;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = trim(line);
        // Only a line that starts with ';' or '#' is a comment; either sign later in a line stays
        // part of the value.
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') throw std::runtime_error("line " + std::to_string(number) + ": bad section");
            section = trim(line.substr(1, line.size() - 2));
            // The lookup alone creates the entry, so a section without keys still exists for the
            // loops in loadConfig and meets their checks for required fields.
            out[section];
            continue;
        }
        // The first '=' divides the line, so a value may contain more of them: "a = b=c" gives key
        // "a" and value "b=c".
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("line " + std::to_string(number) + ": expected key = value");
        out[section][trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return out;
}

DevConfig loadConfig(const std::string& path)
{
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read config " + path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const auto ini = parseIni(buffer.str());
    // The default applies only when the section or key is absent. A key written with nothing after
    // '=' returns an empty string, so an empty port reaches stoi and throws.
    auto get = [&](const std::string& section, const std::string& key, const std::string& def = {}) {
        const auto s = ini.find(section);
        if (s == ini.end()) return def;
        const auto k = s->second.find(key);
        return k == s->second.end() ? def : k->second;
    };

    DevConfig c;
    // The fallbacks from here on overwrite the initial values declared in DevConfig and DemoGym,
    // so a default has to be changed in both places.
    c.port = std::stoi(get("server", "port", "8787"));
    c.appLatest = get("server", "app_latest");
    c.appMin = get("server", "app_min");
    c.supportWhatsapp = get("support", "whatsapp");
    c.supportPhone = get("support", "phone");
    c.supportEmail = get("support", "email");
    c.legalVersion = get("legal", "version");
    c.legalTermsUrl = get("legal", "terms_url");
    c.legalPrivacyUrl = get("legal", "privacy_url");
    c.gym.name = get("gym", "name", "Demo Gym");
    c.gym.slug = get("gym", "slug", "demo-gym");
    c.gym.phone = get("gym", "phone");
    c.gym.country = get("gym", "country", "SY");
    c.gym.city = get("gym", "city");
    c.gym.timezone = get("gym", "timezone", "Asia/Damascus");
    c.gym.currency = get("gym", "currency", "SYP");
    c.gym.locale = get("gym", "locale", "ar");
    for (const auto& [section, values] : ini) {
        // Finding the prefix at position 0 is a starts-with test; the part after the dot only
        // keeps section names apart.
        if (section.rfind("user.", 0) != 0) continue;
        DemoUser u;
        u.name = get(section, "name");
        u.phone = get(section, "phone");
        u.role = get(section, "role", "staff");
        u.passwordHash = get(section, "password_hash");
        u.mustChangePassword = get(section, "must_change_password", "false") == "true";
        const std::string id = get(section, "id", "0");
        // Digits only shuts out signs and spaces, and 15 of them always fit in a long long, so
        // stoll cannot overflow.
        if (id.empty() || id.size() > 15 || id.find_first_not_of("0123456789") != std::string::npos)
            throw std::runtime_error(section + ": id must be a whole number");
        u.id = std::stoll(id);
        if (u.phone.empty() || u.passwordHash.empty())
            throw std::runtime_error(section + ": phone and password_hash are required");
        if (u.role != "owner" && u.role != "staff" && u.role != "checkin")
            throw std::runtime_error(section + ": role must be owner, staff or checkin");
        for (const DemoUser& other : c.users) {
            // 0 means that no id was given, and several accounts may leave it out, so only real
            // ids are compared.
            if (u.id != 0 && other.id == u.id) throw std::runtime_error(section + ": another account has this id");
        }
        c.users.push_back(u);
    }
    const std::pair<const char*, const char*> seedSections[] = {{"plan.", "plans"},
                                                                {"member.", "members"},
                                                                {"subscription.", "subscriptions"},
                                                                {"payment.", "payments"},
                                                                {"daily_entry.", "daily_entries"},
                                                                {"checkin.", "checkins"},
                                                                {"expense.", "expenses"},
                                                                {"card_template.", "card_templates"}};
    // The outer loop runs over the tables, so seeds holds every plan before the first member and
    // so on down the list, however the file is arranged. Within one table the rows follow the
    // order of section names.
    for (const auto& [prefix, table] : seedSections) {
        for (const auto& [section, values] : ini) {
            if (section.rfind(prefix, 0) != 0) continue;
            // Only the id is checked here; the other fields are passed on as the text written in
            // the file.
            if (values.find("id") == values.end()) throw std::runtime_error(section + ": id is required");
            c.seeds.push_back({table, values});
        }
    }
    if (const auto w = ini.find("whatsapp"); w != ini.end()) c.whatsapp = w->second;
    c.whatsappConnectAfterSeconds = std::stoi(get("whatsapp_link", "connect_after_seconds", "20"));
    c.exportsPerHour = std::stoi(get("export", "per_hour", "10"));
    for (const auto& [section, values] : ini) {
        if (section.rfind("notification.", 0) != 0) continue;
        SeedNotification n;
        n.key = section;
        n.userPhone = get(section, "user");
        n.type = get(section, "type");
        n.title = get(section, "title");
        n.body = get(section, "body");
        n.data = get(section, "data", "{}");
        n.read = get(section, "read", "false") == "true";
        n.createdAt = get(section, "created_at", "now");
        if (n.userPhone.empty() || n.type.empty()) throw std::runtime_error(section + ": user and type are required");
        c.notifications.push_back(n);
    }
    return c;
}

// The iteration count travels inside the result, so hashes made with another count still verify
// after the default changes. With the default the text is "pbkdf2-sha256$120000$", 32 hex digits
// of salt, "$" and 64 hex digits of hash.
std::string hashPassword(const std::string& password, int iterations)
{
    const std::string salt = fromHex(randomHex(16));
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$"
           + toHex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "$"
           + pbkdf2(password, salt, iterations);
}

// Text that is not in the hashPassword format gives false instead of an exception, so a malformed
// entry acts like a wrong password.
bool verifyPassword(const std::string& password, const std::string& encoded)
{
    std::vector<std::string> parts;
    std::stringstream in(encoded);
    std::string part;
    while (std::getline(in, part, '$')) parts.push_back(part);
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    try {
        const int iterations = std::stoi(parts[1]);
        if (iterations < 1) return false;
        const std::string expected = parts[3];
        const std::string actual = pbkdf2(password, fromHex(parts[2]), iterations);
        // The sizes must be compared first, as CRYPTO_memcmp reads the same number of bytes from
        // both sides. Its running time does not show where they differ. The comparison is on hex
        // text, so a stored hash in capitals would not match.
        return expected.size() == actual.size() && CRYPTO_memcmp(expected.data(), actual.data(), actual.size()) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The result has two characters for each byte asked for. A failing generator throws, so no caller
// goes on with a predictable token or salt.
std::string randomHex(int bytes)
{
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
    if (RAND_bytes(buffer.data(), bytes) != 1) throw std::runtime_error("no randomness");
    return toHex(buffer.data(), buffer.size());
}

std::string sha256Hex(const std::string& data)
{
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
    return toHex(out, sizeof out);
}

}  // namespace korvane::devserver
