/*
 * Turns the server's records into typed values and back, and gives each a readable text and a
 * hash. A fromJson pulls its fields one by one through the json readers, which raise FormatError
 * for a missing required key or a wrong type, and hands nested objects to their own fromJson, so
 * one bad inner field fails the whole outer record. Some fields are lenient instead and fall back
 * to a default. Enumerations go through constant tables that serve both reading and writing. Where
 * a toJson exists it uses the same wire keys as the reader, while toString uses the member names
 * and leaves pairing secrets and tokens out. Nothing here keeps mutable state, so calls do not
 * depend on one another.
 */
#include "app/server/models.h"

#include "app/server/json_reading.h"
#include "app/server/value_text.h"

#include <QVariant>

namespace korvane::server {

using namespace json;
using text::Form;

namespace {

// Scans the table from the top for an exact, case-sensitive match, so "Staff" does not match
// "staff". N is deduced from the array, so adding a row needs no count to be updated. An unknown
// text gives nothing, and the caller decides whether that is an error or a fallback.
template <typename E, size_t N>
std::optional<E> fromTable(const QString& s, const std::pair<E, const char*> (&table)[N])
{
    for (const auto& [value, wire] : table) {
        if (s == QLatin1String(wire)) return value;
    }
    return std::nullopt;
}

// The reverse scan of fromTable. A value without a row yields a null string and no error, so every
// new enumerator needs a row in its table or it is written out as an empty text.
template <typename E, size_t N>
QString toTable(E v, const std::pair<E, const char*> (&table)[N])
{
    for (const auto& [value, wire] : table) {
        if (value == v) return QString::fromLatin1(wire);
    }
    return {};
}

// One table serves both directions, so each value and each text may appear once: with a duplicate,
// the first row wins in the scans above.
const std::pair<UserRole, const char*> kUserRole[] = {
    {UserRole::owner, "owner"}, {UserRole::staff, "staff"}, {UserRole::checkin, "checkin"}};
const std::pair<GymStatus, const char*> kGymStatus[] = {
    {GymStatus::active, "active"}, {GymStatus::suspended, "suspended"}, {GymStatus::archived, "archived"}};
const std::pair<Digits, const char*> kDigits[] = {{Digits::western, "western"}, {Digits::eastern, "eastern"}};
const std::pair<WhatsAppProvider, const char*> kProviderWire[] = {{WhatsAppProvider::none, "none"},
                                                                  {WhatsAppProvider::evolution, "evolution"},
                                                                  {WhatsAppProvider::cloudApi, "cloud_api"}};
// The names for readable text differ from the wire texts in one row: cloudApi is "cloud_api" on
// the wire and "cloudApi" here. Keeping them apart stops the wire spelling from leaking into
// toString.
const std::pair<WhatsAppProvider, const char*> kProviderName[] = {{WhatsAppProvider::none, "none"},
                                                                  {WhatsAppProvider::evolution, "evolution"},
                                                                  {WhatsAppProvider::cloudApi, "cloudApi"}};
const std::pair<WhatsAppStatus, const char*> kWaStatus[] = {
    {WhatsAppStatus::unlinked, "unlinked"},   {WhatsAppStatus::linking, "linking"},
    {WhatsAppStatus::connected, "connected"}, {WhatsAppStatus::disconnected, "disconnected"},
    {WhatsAppStatus::banned, "banned"},       {WhatsAppStatus::paused, "paused"}};
const std::pair<OpStatus, const char*> kOpStatus[] = {
    {OpStatus::applied, "applied"}, {OpStatus::duplicate, "duplicate"}, {OpStatus::rejected, "rejected"}};
const std::pair<PlanType, const char*> kPlanType[] = {{PlanType::membership, "membership"}, {PlanType::daily, "daily"}};
const std::pair<PlanAudience, const char*> kAudience[] = {
    {PlanAudience::all, "all"}, {PlanAudience::female, "female"}, {PlanAudience::male, "male"}};

// Reads an enumeration whose unknown values (other texts or other JSON types) fall back.
template <typename E, size_t N>
E enumOr(const QJsonObject& o, const char* key, E fallback, const std::pair<E, const char*> (&table)[N])
{
    // An absent key reads as an undefined value, which is not a string, so it takes the same exit
    // as null or a number. Callers that must refuse a missing key therefore test absent() before
    // calling, as User and Plan do.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) return fallback;
    return fromTable(v.toString(), table).value_or(fallback);
}

QJsonArray intList(const QList<qint64>& v)
{
    QJsonArray a;
    for (qint64 e : v) a.append(e);
    return a;
}

}  // namespace

// The wireText overloads give the text that toJson sends. Each shares its table with the matching
// FromWire function below, so a value written here reads back as the same value.
QString wireText(UserRole v)
{
    return toTable(v, kUserRole);
}
QString wireText(GymStatus v)
{
    return toTable(v, kGymStatus);
}
QString wireText(Digits v)
{
    return toTable(v, kDigits);
}
QString wireText(WhatsAppProvider v)
{
    return toTable(v, kProviderWire);
}
QString wireText(WhatsAppStatus v)
{
    return toTable(v, kWaStatus);
}
QString wireText(OpStatus v)
{
    return toTable(v, kOpStatus);
}
QString wireText(PlanType v)
{
    return toTable(v, kPlanType);
}
QString wireText(PlanAudience v)
{
    return toTable(v, kAudience);
}
// The FromWire functions return nothing for an unknown text. Fields that must not guess, such as
// the gym status and the operation status, use them and raise; the lenient fields go through
// enumOr instead.
std::optional<UserRole> userRoleFromWire(const QString& s)
{
    return fromTable(s, kUserRole);
}
std::optional<GymStatus> gymStatusFromWire(const QString& s)
{
    return fromTable(s, kGymStatus);
}
std::optional<Digits> digitsFromWire(const QString& s)
{
    return fromTable(s, kDigits);
}
std::optional<WhatsAppProvider> whatsAppProviderFromWire(const QString& s)
{
    return fromTable(s, kProviderWire);
}
std::optional<WhatsAppStatus> whatsAppStatusFromWire(const QString& s)
{
    return fromTable(s, kWaStatus);
}
std::optional<OpStatus> opStatusFromWire(const QString& s)
{
    return fromTable(s, kOpStatus);
}
std::optional<PlanType> planTypeFromWire(const QString& s)
{
    return fromTable(s, kPlanType);
}
std::optional<PlanAudience> planAudienceFromWire(const QString& s)
{
    return fromTable(s, kAudience);
}
// The enumText overloads serve toString only and put the type name in front, as in
// "UserRole.owner". They can reuse wireText because those wire texts are spelled like the
// enumerators; the provider is the exception.
QString enumText(UserRole v)
{
    return QStringLiteral("UserRole.") + wireText(v);
}
QString enumText(GymStatus v)
{
    return QStringLiteral("GymStatus.") + wireText(v);
}
QString enumText(Digits v)
{
    return QStringLiteral("Digits.") + wireText(v);
}
// Reads kProviderName rather than calling wireText, so cloudApi shows as
// "WhatsAppProvider.cloudApi" and not "WhatsAppProvider.cloud_api".
QString enumText(WhatsAppProvider v)
{
    return QStringLiteral("WhatsAppProvider.") + toTable(v, kProviderName);
}
QString enumText(WhatsAppStatus v)
{
    return QStringLiteral("WhatsAppStatus.") + wireText(v);
}
QString enumText(OpStatus v)
{
    return QStringLiteral("OpStatus.") + wireText(v);
}
QString enumText(PlanType v)
{
    return QStringLiteral("PlanType.") + wireText(v);
}
QString enumText(PlanAudience v)
{
    return QStringLiteral("PlanAudience.") + wireText(v);
}

// ---- User

User User::fromJson(const QJsonObject& o)
{
    User u;
    u.id = reqInt(o, "id");
    u.name = reqString(o, "name");
    u.phone = reqString(o, "phone");
    // The role has to be present, because enumOr on its own would quietly turn a missing one into
    // staff. A role that is present but unknown, say "manager", still becomes staff rather than
    // making the user unreadable.
    if (absent(o, "role")) fail("role", "a role");
    u.role = enumOr(o, "role", UserRole::staff, kUserRole);
    // A missing flag counts as active, but a value of another type, such as 1 or "true", raises.
    u.isActive = boolOr(o, "is_active", true);
    return u;
}

// An unknown role was already replaced by staff on reading, so it is written back as "staff"; the
// server's original text is not kept.
QJsonObject User::toJson() const
{
    return {{"id", id}, {"name", name}, {"phone", phone}, {"role", wireText(role)}, {"is_active", isActive}};
}

QString User::toString() const
{
    // Labels are the member names, so this prints isActive where the JSON has is_active.
    // Enumerations are turned into text first through enumText.
    return Form("User")
        .f("id", id)
        .f("name", name)
        .f("phone", phone)
        .f("role", enumText(role))
        .f("isActive", isActive)
        .str();
}

// ---- CardSettings

CardSettings CardSettings::fromJson(const QJsonObject& o)
{
    // GymSettings calls this with an empty object when the card section is missing, so every field
    // here needs a default. Making one required would make a gym without card settings unreadable.
    CardSettings c;
    // The fallback is the value a new CardSettings already holds, which keeps the default template
    // in the type's declaration instead of repeating it here.
    c.templateId = stringOr(o, "template_id", c.templateId);
    c.accentLogo = boolOr(o, "accent_logo", true);
    c.showPhone = boolOr(o, "show_phone", false);
    c.autoSendOnJoin = boolOr(o, "auto_send_on_join", false);
    c.resendOnRenewal = boolOr(o, "resend_on_renewal", false);
    c.brandColor = optString(o, "brand_color");
    return c;
}

QJsonObject CardSettings::toJson() const
{
    // The unset brand color is written as null, not left out. The readers treat null like an
    // absent key, so it reads back as unset.
    return {{"template_id", templateId},
            {"accent_logo", accentLogo},
            {"show_phone", showPhone},
            {"auto_send_on_join", autoSendOnJoin},
            {"resend_on_renewal", resendOnRenewal},
            {"brand_color", orNull(brandColor)}};
}

QString CardSettings::toString() const
{
    return Form("CardSettings")
        .f("templateId", templateId)
        .f("accentLogo", accentLogo)
        .f("showPhone", showPhone)
        .f("autoSendOnJoin", autoSendOnJoin)
        .f("resendOnRenewal", resendOnRenewal)
        .f("brandColor", brandColor)
        .str();
}

// ---- ReceiptSettings / NotificationSettings

ReceiptSettings ReceiptSettings::fromJson(const QJsonObject& o)
{
    // Like the card settings, this must accept an empty object, which then gives auto_send off.
    return ReceiptSettings{boolOr(o, "auto_send", false)};
}

QJsonObject ReceiptSettings::toJson() const
{
    return {{"auto_send", autoSend}};
}

QString ReceiptSettings::toString() const
{
    return Form("ReceiptSettings").f("autoSend", autoSend).str();
}

NotificationSettings NotificationSettings::fromJson(const QJsonObject& o)
{
    // The defaults run the opposite way from the receipt settings: a missing section or key leaves
    // each notification switched on.
    NotificationSettings n;
    n.expiring = boolOr(o, "expiring", true);
    n.whatsapp = boolOr(o, "whatsapp", true);
    n.moneyAlerts = boolOr(o, "money_alerts", true);
    n.sync = boolOr(o, "sync", true);
    n.payments = boolOr(o, "payments", true);
    return n;
}

QJsonObject NotificationSettings::toJson() const
{
    return {{"expiring", expiring},
            {"whatsapp", whatsapp},
            {"money_alerts", moneyAlerts},
            {"sync", sync},
            {"payments", payments}};
}

QString NotificationSettings::toString() const
{
    return Form("NotificationSettings")
        .f("expiring", expiring)
        .f("whatsapp", whatsapp)
        .f("moneyAlerts", moneyAlerts)
        .f("sync", sync)
        .f("payments", payments)
        .str();
}

// ---- GymSettings

GymSettings GymSettings::fromJson(const QJsonObject& o)
{
    GymSettings g;
    g.staffCanOverridePrice = boolOr(o, "staff_can_override_price", false);
    if (const auto days = optArray(o, "reminder_days_before")) {
        // The built-in days are dropped only once the key holds a list. An absent or null key
        // keeps them, while an empty list leaves no reminder days at all. Without the clear, the
        // server's days would be added after the defaults.
        g.reminderDaysBefore.clear();
        // Each element has to be a number, so a null inside the list raises. Fractions are cut:
        // [7, 3.9] gives 7 and 3.
        for (const QJsonValue& e : *days) g.reminderDaysBefore << toInteger(e, "reminder_days_before");
    }
    // Stricter than the enumOr fields: absent or null keeps the default digits, but an unknown
    // text or another type raises instead of falling back.
    if (!absent(o, "digits")) {
        const QJsonValue v = o.value(QLatin1String("digits"));
        const auto d = v.isString() ? digitsFromWire(v.toString()) : std::nullopt;
        if (!d) fail("digits", "\"western\" or \"eastern\"");
        g.digits = *d;
    }
    g.membershipNumberPrefix = stringOr(o, "membership_number_prefix", QString());
    // A missing section is read from an empty object, so the nested reader supplies its own
    // defaults. A section that is present but is not an object still raises.
    g.card = CardSettings::fromJson(optObject(o, "card").value_or(QJsonObject()));
    g.receipts = ReceiptSettings::fromJson(optObject(o, "receipts").value_or(QJsonObject()));
    g.notifications = NotificationSettings::fromJson(optObject(o, "notifications").value_or(QJsonObject()));
    return g;
}

QJsonObject GymSettings::toJson() const
{
    return {{"staff_can_override_price", staffCanOverridePrice},
            {"reminder_days_before", intList(reminderDaysBefore)},
            {"digits", wireText(digits)},
            {"membership_number_prefix", membershipNumberPrefix},
            {"card", card.toJson()},
            {"receipts", receipts.toJson()},
            {"notifications", notifications.toJson()}};
}

QString GymSettings::toString() const
{
    return Form("GymSettings")
        .f("staffCanOverridePrice", staffCanOverridePrice)
        .f("reminderDaysBefore", reminderDaysBefore)
        .f("digits", enumText(digits))
        .f("membershipNumberPrefix", membershipNumberPrefix)
        .f("card", card)
        .f("receipts", receipts)
        .f("notifications", notifications)
        .str();
}

// ---- GymWhatsApp

GymWhatsApp GymWhatsApp::fromJson(const QJsonObject& o)
{
    GymWhatsApp w;
    w.number = optString(o, "number");
    // An unknown provider or status falls back to none or unlinked, so a value added by the server
    // later does not make the whole gym unreadable. The other fields stay strict: a malformed
    // linked_at raises.
    w.provider = enumOr(o, "provider", WhatsAppProvider::none, kProviderWire);
    w.status = enumOr(o, "status", WhatsAppStatus::unlinked, kWaStatus);
    w.linkedAt = optInstant(o, "linked_at");
    w.lastError = optString(o, "last_error");
    // Both counters become 0 when the server leaves them out, so 0 here can also mean that no
    // figure was sent.
    w.dailyCap = intOr(o, "daily_cap", 0);
    w.sentToday = intOr(o, "sent_today", 0);
    return w;
}

QJsonObject GymWhatsApp::toJson() const
{
    return {{"number", orNull(number)},      {"provider", wireText(provider)},  {"status", wireText(status)},
            {"linked_at", orNull(linkedAt)}, {"last_error", orNull(lastError)}, {"daily_cap", dailyCap},
            {"sent_today", sentToday}};
}

QString GymWhatsApp::toString() const
{
    return Form("GymWhatsApp")
        .f("number", number)
        .f("provider", enumText(provider))
        .f("status", enumText(status))
        .f("linkedAt", linkedAt)
        .f("lastError", lastError)
        .f("dailyCap", dailyCap)
        .f("sentToday", sentToday)
        .str();
}

// ---- Gym

Gym Gym::fromJson(const QJsonObject& o)
{
    Gym g;
    g.id = reqInt(o, "id");
    g.name = reqString(o, "name");
    g.slug = reqString(o, "slug");
    g.phone = optString(o, "phone");
    g.country = reqString(o, "country");
    g.city = optString(o, "city");
    g.timezone = reqString(o, "timezone");
    g.currency = reqString(o, "currency");
    g.locale = reqString(o, "locale");
    g.logoUrl = optString(o, "logo_url");
    g.settings = GymSettings::fromJson(optObject(o, "settings").value_or(QJsonObject()));
    // A gym without a whatsapp object reads as one with no provider, unlinked and with zero
    // counters.
    g.whatsapp = GymWhatsApp::fromJson(optObject(o, "whatsapp").value_or(QJsonObject()));
    // The gym status has no fallback, unlike the user role: a missing or unknown status, say
    // "closed", raises, so a gym is never taken as active by default. fail() does not return,
    // which is why the value can be dereferenced right after the check.
    const auto status = gymStatusFromWire(reqString(o, "status"));
    if (!status) fail("status", "a gym status");
    g.status = *status;
    return g;
}

QJsonObject Gym::toJson() const
{
    // Every key is written each time, with null for an unset optional, and the nested settings
    // carry their filled-in defaults. The result can therefore hold more keys than the server's
    // answer, yet it reads back as the same gym.
    return {{"id", id},
            {"name", name},
            {"slug", slug},
            {"phone", orNull(phone)},
            {"country", country},
            {"city", orNull(city)},
            {"timezone", timezone},
            {"currency", currency},
            {"locale", locale},
            {"logo_url", orNull(logoUrl)},
            {"settings", settings.toJson()},
            {"whatsapp", whatsapp.toJson()},
            {"status", wireText(status)}};
}

QString Gym::toString() const
{
    return Form("Gym")
        .f("id", id)
        .f("name", name)
        .f("slug", slug)
        .f("phone", phone)
        .f("country", country)
        .f("city", city)
        .f("timezone", timezone)
        .f("currency", currency)
        .f("locale", locale)
        .f("logoUrl", logoUrl)
        .f("settings", settings)
        .f("whatsapp", whatsapp)
        .f("status", enumText(status))
        .str();
}

// ---- SupportInfo / LegalInfo

SupportInfo SupportInfo::fromJson(const QJsonObject& o)
{
    // The braces fill the members in declaration order. All three are optional texts, so
    // reordering the members in the type would still compile but put the values in the wrong
    // places.
    return SupportInfo{optString(o, "whatsapp"), optString(o, "phone"), optString(o, "email")};
}

QJsonObject SupportInfo::toJson() const
{
    return {{"whatsapp", orNull(whatsapp)}, {"phone", orNull(phone)}, {"email", orNull(email)}};
}

QString SupportInfo::toString() const
{
    return Form("SupportInfo").f("whatsapp", whatsapp).f("phone", phone).f("email", email).str();
}

LegalInfo LegalInfo::fromJson(const QJsonObject& o)
{
    // Filled by position, like SupportInfo. The version is the one required field, so an empty
    // object cannot be read as a LegalInfo and the caller must first check that the section
    // exists.
    return LegalInfo{optString(o, "privacy_url"), optString(o, "terms_url"), reqString(o, "version")};
}

QJsonObject LegalInfo::toJson() const
{
    return {{"privacy_url", orNull(privacyUrl)}, {"terms_url", orNull(termsUrl)}, {"version", version}};
}

QString LegalInfo::toString() const
{
    return Form("LegalInfo").f("privacyUrl", privacyUrl).f("termsUrl", termsUrl).f("version", version).str();
}

// ---- AppUpdate

AppUpdate AppUpdate::fromJson(const QJsonObject& o)
{
    AppUpdate a;
    a.latestVersion = reqString(o, "latest_version");
    a.minSupportedVersion = reqString(o, "min_supported_version");
    a.downloadUrl = optString(o, "download_url");
    // Absent or null notes leave the map empty. Inside the object every value must be a text: a
    // single entry holding null or a number raises and fails the whole update record.
    if (const auto notes = optObject(o, "notes")) {
        for (auto it = notes->begin(); it != notes->end(); ++it) {
            if (!it.value().isString()) fail("notes", "texts");
            a.notes.insert(it.key(), it.value().toString());
        }
    }
    return a;
}

QJsonObject AppUpdate::toJson() const
{
    // Empty notes are written as an empty object, not null; both read back as an empty map.
    QJsonObject n;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) n.insert(it.key(), it.value());
    return {{"latest_version", latestVersion},
            {"min_supported_version", minSupportedVersion},
            {"download_url", orNull(downloadUrl)},
            {"notes", n}};
}

QString AppUpdate::toString() const
{
    return Form("AppUpdate")
        .f("latestVersion", latestVersion)
        .f("minSupportedVersion", minSupportedVersion)
        .f("downloadUrl", downloadUrl)
        .f("notes", notes)
        .str();
}

// ---- MeResponse / LoginResponse

MeResponse MeResponse::fromJson(const QJsonObject& o)
{
    MeResponse m;
    m.user = User::fromJson(reqObject(o, "user"));
    m.gym = Gym::fromJson(reqObject(o, "gym"));
    // The server time is required and has no fallback to the local clock; a missing or unreadable
    // time fails the whole answer.
    m.serverTime = reqInstant(o, "server_time");
    m.mustChangePassword = boolOr(o, "must_change_password", false);
    // Every support field is optional, so a missing section can be read as a blank SupportInfo and
    // the member needs no separate unset state.
    m.support = SupportInfo::fromJson(optObject(o, "support").value_or(QJsonObject()));
    // Left unset when absent or null. Reading it from an empty object, as done for support, would
    // raise over its required version.
    if (const auto legal = optObject(o, "legal")) m.legal = LegalInfo::fromJson(*legal);
    m.notificationsUnread = intOr(o, "notifications_unread", 0);
    // Handled like legal, since an update also has required fields. An unset update means the
    // server sent none and is written back as null.
    if (const auto update = optObject(o, "app_update")) m.appUpdate = AppUpdate::fromJson(*update);
    return m;
}

QJsonObject MeResponse::toJson() const
{
    return {{"user", user.toJson()},
            {"gym", gym.toJson()},
            {"server_time", instantText(serverTime)},
            {"must_change_password", mustChangePassword},
            {"support", support.toJson()},
            {"legal", legal ? QJsonValue(legal->toJson()) : QJsonValue(QJsonValue::Null)},
            {"notifications_unread", notificationsUnread},
            {"app_update", appUpdate ? QJsonValue(appUpdate->toJson()) : QJsonValue(QJsonValue::Null)}};
}

QString MeResponse::toString() const
{
    return Form("MeResponse")
        .f("user", user)
        .f("gym", gym)
        .f("serverTime", serverTime)
        .f("mustChangePassword", mustChangePassword)
        .f("support", support)
        .f("legal", legal)
        .f("notificationsUnread", notificationsUnread)
        .f("appUpdate", appUpdate)
        .str();
}

LoginResponse LoginResponse::fromJson(const QJsonObject& o)
{
    LoginResponse l;
    // Token, user and gym are all required; if either nested record fails to read, no partly
    // filled login is returned.
    l.token = reqString(o, "token");
    l.user = User::fromJson(reqObject(o, "user"));
    l.gym = Gym::fromJson(reqObject(o, "gym"));
    return l;
}

QJsonObject LoginResponse::toJson() const
{
    // The token is written in full here; toString is the form that leaves it out.
    return {{"token", token}, {"user", user.toJson()}, {"gym", gym.toJson()}};
}

QString LoginResponse::toString() const
{
    // Only the field's name is handed to redacted, never the token itself, so the value cannot
    // reach the text.
    return Form("LoginResponse").redacted("token").f("user", user).f("gym", gym).str();
}

QJsonObject devicePayload(const DeviceInfo& d)
{
    return {{"id", d.id}, {"name", d.name}, {"platform", d.platform}, {"app_version", d.appVersion}};
}

// ---- WhatsAppLink

WhatsAppLink WhatsAppLink::fromJson(const QJsonObject& o)
{
    WhatsAppLink w;
    w.qr = reqString(o, "qr");
    w.pairingCode = optString(o, "pairing_code");
    w.expiresAt = reqInstant(o, "expires_at");
    // The fallback is linking, where GymWhatsApp uses unlinked for the same table: an answer that
    // carries a QR code but no known status is taken as a link in progress.
    w.status = enumOr(o, "status", WhatsAppStatus::linking, kWaStatus);
    return w;
}

QJsonObject WhatsAppLink::toJson() const
{
    return {{"qr", qr},
            {"pairing_code", orNull(pairingCode)},
            {"expires_at", instantText(expiresAt)},
            {"status", wireText(status)}};
}

QString WhatsAppLink::toString() const
{
    // The QR payload is a pairing secret: keep it out of logs.
    return Form("WhatsAppLink")
        .redacted("qr")
        .redacted("pairingCode")
        .f("expiresAt", expiresAt)
        .f("status", enumText(status))
        .str();
}

// ---- Sync messages

QJsonObject SyncOp::toJson() const
{
    // The device time is converted to UTC before writing, so 14:30 at +03:00 goes out as
    // 11:30:00.000Z. The payload is nested as it stands, without any check here.
    return {{"op_id", opId},
            {"type", type},
            {"device_time", instantText(deviceTime)},
            {"performed_by", performedBy},
            {"payload", payload}};
}

QString SyncOp::toString() const
{
    return Form("SyncOp")
        .f("opId", opId)
        .f("type", type)
        .f("deviceTime", deviceTime)
        .f("performedBy", performedBy)
        .f("payload", payload)
        .str();
}

OpResult OpResult::fromJson(const QJsonObject& o)
{
    OpResult r;
    r.opId = reqString(o, "op_id");
    // An unknown status raises instead of being guessed, since applied and rejected call for
    // opposite handling. The fields after it are optional and stay unset when the server leaves
    // them out.
    const auto status = opStatusFromWire(reqString(o, "status"));
    if (!status) fail("status", "an operation status");
    r.status = *status;
    r.reason = optString(o, "reason");
    r.serverTime = optInstant(o, "server_time");
    r.adjusted = optObject(o, "adjusted");
    r.existingMemberId = optString(o, "existing_member_id");
    r.field = optString(o, "field");
    return r;
}

QJsonObject OpResult::toJson() const
{
    return {{"op_id", opId},
            {"status", wireText(status)},
            {"reason", orNull(reason)},
            {"server_time", orNull(serverTime)},
            {"adjusted", orNull(adjusted)},
            {"existing_member_id", orNull(existingMemberId)},
            {"field", orNull(field)}};
}

QString OpResult::toString() const
{
    return Form("OpResult")
        .f("opId", opId)
        .f("status", enumText(status))
        .f("reason", reason)
        .f("serverTime", serverTime)
        .f("adjusted", adjusted)
        .f("existingMemberId", existingMemberId)
        .f("field", field)
        .str();
}

PushResponse PushResponse::fromJson(const QJsonObject& o)
{
    PushResponse p;
    // The list must be present but may be empty. One unreadable result raises and discards the
    // whole push answer, so callers never see a partial list.
    for (const QJsonValue& e : reqArray(o, "results")) {
        if (!e.isObject()) fail("results", "a list of objects");
        p.results << OpResult::fromJson(e.toObject());
    }
    p.serverTime = reqInstant(o, "server_time");
    p.pullCursor = optString(o, "pull_cursor");
    return p;
}

QJsonObject PushResponse::toJson() const
{
    QJsonArray results;
    // The local array hides the member of the same name, so this-> is needed to loop over the
    // records and not over the array being filled.
    for (const auto& r : this->results) results.append(r.toJson());
    return {{"results", results}, {"server_time", instantText(serverTime)}, {"pull_cursor", orNull(pullCursor)}};
}

QString PushResponse::toString() const
{
    return Form("PushResponse").f("results", results).f("serverTime", serverTime).f("pullCursor", pullCursor).str();
}

PullResponse PullResponse::fromJson(const QJsonObject& answer)
{
    PullResponse p;
    // Takes the whole answer, with rows under "data" and paging under "meta". Missing data is read
    // as no rows and is not an error.
    const QJsonObject data = optObject(answer, "data").value_or(QJsonObject());
    for (auto it = data.begin(); it != data.end(); ++it) {
        // Entries that are not lists are skipped, but a list holding anything other than objects
        // raises. With {"members": [{}], "note": "x"} only members is kept, with one row.
        if (!it.value().isArray()) continue;
        QList<QJsonObject> rows;
        for (const QJsonValue& row : it.value().toArray()) {
            if (!row.isObject()) fail("data", "rows as objects");
            rows << row.toObject();
        }
        // Names are kept as sent, without a check against known ones, and an empty list still gets
        // its entry.
        p.data.insert(it.key(), rows);
    }
    // A missing meta only postpones the failure: the cursor and has_more have defaults, but
    // server_time below is required and raises.
    const QJsonObject meta = optObject(answer, "meta").value_or(QJsonObject());
    p.nextCursor = optString(meta, "next_cursor");
    p.hasMore = boolOr(meta, "has_more", false);
    p.serverTime = reqInstant(meta, "server_time");
    return p;
}

QString PullResponse::toString() const
{
    // Shows the number of rows under each name instead of the rows, so a large page stays one
    // short line, for example members with 2.
    QMap<QString, qint64> counts;
    for (auto it = data.cbegin(); it != data.cend(); ++it) counts.insert(it.key(), it.value().size());
    return Form("PullResponse")
        .f("data", counts)
        .f("nextCursor", nextCursor)
        .f("hasMore", hasMore)
        .f("serverTime", serverTime)
        .str();
}

// ---- Notifications

QMap<QString, QString> notificationDataOf(const QJsonValue& data)
{
    // Flattens the values to text and never raises: data that is absent or not an object gives an
    // empty map, so a notification stays readable whatever its data holds.
    QMap<QString, QString> out;
    if (!data.isObject()) return out;
    const QJsonObject d = data.toObject();
    for (auto it = d.begin(); it != d.end(); ++it) {
        const QJsonValue v = it.value();
        // Null entries are dropped, so a lookup finds no key rather than an empty text.
        // {"member_id": 42, "note": null} gives the single entry member_id with "42".
        if (v.isNull() || v.isUndefined()) continue;
        // Each JSON type is tested in turn; once null, text, flag, number and object are ruled
        // out, only a list is left for the last branch. Nested objects and lists become one text
        // each and are not flattened further.
        if (v.isString())
            out.insert(it.key(), v.toString());
        else if (v.isBool())
            out.insert(it.key(), text::show(v.toBool()));
        else if (v.isDouble())
            out.insert(it.key(), v.toVariant().toString());
        else if (v.isObject())
            out.insert(it.key(), text::show(v.toObject()));
        else
            out.insert(it.key(), text::show(v.toArray()));
    }
    return out;
}

UserNotification UserNotification::fromJson(const QJsonObject& o)
{
    UserNotification n;
    n.id = reqInt(o, "id");
    n.type = reqString(o, "type");
    n.title = reqString(o, "title");
    n.body = reqString(o, "body");
    // The raw value is passed on, undefined when the key is missing, because notificationDataOf
    // accepts any type. The other fields of the record are still read strictly.
    n.data = notificationDataOf(o.value(QLatin1String("data")));
    n.readAt = optInstant(o, "read_at");
    n.createdAt = reqInstant(o, "created_at");
    return n;
}

QJsonObject UserNotification::toJson() const
{
    // The values are already texts, so a number the server sent as 42 is written as "42". Reading
    // that again gives the same map.
    QJsonObject d;
    for (auto it = data.cbegin(); it != data.cend(); ++it) d.insert(it.key(), it.value());
    return {{"id", id},
            {"type", type},
            {"title", title},
            {"body", body},
            {"data", d},
            {"read_at", orNull(readAt)},
            {"created_at", instantText(createdAt)}};
}

QString UserNotification::toString() const
{
    return Form("UserNotification")
        .f("id", id)
        .f("type", type)
        .f("title", title)
        .f("body", body)
        .f("data", data)
        .f("readAt", readAt)
        .f("createdAt", createdAt)
        .str();
}

NotificationsPage NotificationsPage::fromJson(const QJsonObject& answer)
{
    NotificationsPage page;
    // value_or returns the list by value, which keeps it alive for the whole loop. Dereferencing
    // the optional directly in the loop header could leave the loop on a destroyed list.
    for (const QJsonValue& e : optArray(answer, "data").value_or(QJsonArray())) {
        if (!e.isObject()) fail("data", "a list of objects");
        page.items << UserNotification::fromJson(e.toObject());
    }
    // No field of meta is required here, unlike in PullResponse, so an answer without it reads as
    // the last page: no cursor and has_more false.
    const QJsonObject meta = optObject(answer, "meta").value_or(QJsonObject());
    page.nextCursor = optString(meta, "next_cursor");
    page.hasMore = boolOr(meta, "has_more", false);
    return page;
}

QString NotificationsPage::toString() const
{
    return Form("NotificationsPage").f("items", items).f("nextCursor", nextCursor).f("hasMore", hasMore).str();
}

// ---- Plans

Plan Plan::fromJson(const QJsonObject& o)
{
    Plan p;
    p.id = reqInt(o, "id");
    p.name = reqString(o, "name");
    // Same pattern as the user role: a missing type raises, while an unknown one becomes
    // membership and is later written back as such.
    if (absent(o, "type")) fail("type", "a plan type");
    p.type = enumOr(o, "type", PlanType::membership, kPlanType);
    // Duration and price are whole numbers. reqInt cuts a fraction toward zero, so 250.75 is kept
    // as 250; it checks neither sign nor a sensible range.
    p.durationDays = reqInt(o, "duration_days");
    p.price = reqInt(o, "price");
    p.currency = optString(o, "currency");
    p.isActive = boolOr(o, "is_active", true);
    p.sortOrder = intOr(o, "sort_order", 0);
    // Unlike the type, the audience may be missing: absent and unknown values both open the plan
    // to all.
    p.audience = enumOr(o, "audience", PlanAudience::all, kAudience);
    p.updatedAt = optInstant(o, "updated_at");
    return p;
}

QJsonObject Plan::toJson() const
{
    return {{"id", id},
            {"name", name},
            {"type", wireText(type)},
            {"duration_days", durationDays},
            {"price", price},
            {"currency", orNull(currency)},
            {"is_active", isActive},
            {"sort_order", sortOrder},
            {"audience", wireText(audience)},
            {"updated_at", orNull(updatedAt)}};
}

QString Plan::toString() const
{
    return Form("Plan")
        .f("id", id)
        .f("name", name)
        .f("type", enumText(type))
        .f("durationDays", durationDays)
        .f("price", price)
        .f("currency", currency)
        .f("isActive", isActive)
        .f("sortOrder", sortOrder)
        .f("audience", enumText(audience))
        .f("updatedAt", updatedAt)
        .str();
}

PriceHistory PriceHistory::fromJson(const QJsonObject& o)
{
    // Every field is required, so a history entry is either complete or raises.
    PriceHistory h;
    h.id = reqInt(o, "id");
    h.planId = reqInt(o, "plan_id");
    h.oldPrice = reqInt(o, "old_price");
    h.newPrice = reqInt(o, "new_price");
    h.changedBy = reqInt(o, "changed_by");
    h.changedAt = reqInstant(o, "changed_at");
    return h;
}

QJsonObject PriceHistory::toJson() const
{
    return {{"id", id},
            {"plan_id", planId},
            {"old_price", oldPrice},
            {"new_price", newPrice},
            {"changed_by", changedBy},
            {"changed_at", instantText(changedAt)}};
}

QString PriceHistory::toString() const
{
    return Form("PriceHistory")
        .f("id", id)
        .f("planId", planId)
        .f("oldPrice", oldPrice)
        .f("newPrice", newPrice)
        .f("changedBy", changedBy)
        .f("changedAt", changedAt)
        .str();
}

// ---- Card messages

CardMessage CardMessage::fromJson(const QJsonObject& o)
{
    // Keys that are not kept must still hold their own type, or the record is unreadable.
    if (!absent(o, "id") && !o.value(QLatin1String("id")).isDouble()) fail("id", "a number");
    // The results are thrown away on purpose: optString is called only because it raises on a
    // wrong type. Absent and null keys pass.
    for (const char* key : {"member_id", "type", "channel", "recipient"}) optString(o, key);
    // Softer than optInstant: a wrong type or a text that is no valid time gives an unset time
    // instead of raising, so a bad timestamp does not lose the message's status.
    auto lenientInstant = [&o](const char* key) -> std::optional<QDateTime> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) return std::nullopt;
        return utcInstant(v.toString());
    };
    CardMessage m;
    // The status stays a plain text and is not matched against a table, so a state unknown here is
    // kept as sent. A missing one counts as pending.
    m.status = stringOr(o, "status", QStringLiteral("pending"));
    m.error = optString(o, "error");
    m.sentAt = lenientInstant("sent_at");
    m.createdAt = lenientInstant("created_at");
    return m;
}

QJsonObject CardMessage::toJson() const
{
    // The id, member, type, channel and recipient checked on reading are not stored, so they are
    // not written either. The output still reads back, since the reader allows those keys to be
    // absent.
    return {
        {"status", status}, {"error", orNull(error)}, {"sent_at", orNull(sentAt)}, {"created_at", orNull(createdAt)}};
}

QString CardMessage::toString() const
{
    return Form("CardMessage")
        .f("status", status)
        .f("error", error)
        .f("sentAt", sentAt)
        .f("createdAt", createdAt)
        .str();
}

// ---- Hashes

using hashing::combine;
// The qHash functions all follow one form: the type name goes in first, so records of different
// types with equal fields feed different input, and the seed is mixed in last. Equal values must
// hash equally, so a field that the type's comparison ignores must not be listed here, or lookups
// in a hash container miss.
size_t qHash(const CardMessage& v, size_t s)
{
    return combine("CardMessage", v.status, v.error, v.sentAt, v.createdAt) ^ s;
}
size_t qHash(const User& v, size_t s)
{
    return combine("User", v.id, v.name, v.phone, v.role, v.isActive) ^ s;
}
size_t qHash(const CardSettings& v, size_t s)
{
    return combine("CardSettings", v.templateId, v.accentLogo, v.showPhone, v.autoSendOnJoin, v.resendOnRenewal,
                   v.brandColor)
           ^ s;
}
size_t qHash(const ReceiptSettings& v, size_t s)
{
    return combine("ReceiptSettings", v.autoSend) ^ s;
}
size_t qHash(const NotificationSettings& v, size_t s)
{
    return combine("NotificationSettings", v.expiring, v.whatsapp, v.moneyAlerts, v.sync, v.payments) ^ s;
}
size_t qHash(const GymSettings& v, size_t s)
{
    // The nested settings are passed whole, not field by field, so a field added to one of them
    // belongs in that type's own hash.
    return combine("GymSettings", v.staffCanOverridePrice, v.reminderDaysBefore, v.digits, v.membershipNumberPrefix,
                   v.card, v.receipts, v.notifications)
           ^ s;
}
size_t qHash(const GymWhatsApp& v, size_t s)
{
    return combine("GymWhatsApp", v.number, v.provider, v.status, v.linkedAt, v.lastError, v.dailyCap, v.sentToday) ^ s;
}
size_t qHash(const Gym& v, size_t s)
{
    return combine("Gym", v.id, v.name, v.slug, v.phone, v.country, v.city, v.timezone, v.currency, v.locale, v.logoUrl,
                   v.settings, v.whatsapp, v.status)
           ^ s;
}
size_t qHash(const SupportInfo& v, size_t s)
{
    return combine("SupportInfo", v.whatsapp, v.phone, v.email) ^ s;
}
size_t qHash(const LegalInfo& v, size_t s)
{
    return combine("LegalInfo", v.privacyUrl, v.termsUrl, v.version) ^ s;
}
size_t qHash(const AppUpdate& v, size_t s)
{
    return combine("AppUpdate", v.latestVersion, v.minSupportedVersion, v.downloadUrl, v.notes) ^ s;
}
size_t qHash(const MeResponse& v, size_t s)
{
    return combine("MeResponse", v.user, v.gym, v.serverTime, v.mustChangePassword, v.support, v.legal,
                   v.notificationsUnread, v.appUpdate)
           ^ s;
}
size_t qHash(const LoginResponse& v, size_t s)
{
    // The token takes part here although toString hides it, so two logins that differ only in the
    // token feed different input.
    return combine("LoginResponse", v.token, v.user, v.gym) ^ s;
}
size_t qHash(const WhatsAppLink& v, size_t s)
{
    return combine("WhatsAppLink", v.qr, v.pairingCode, v.expiresAt, v.status) ^ s;
}
size_t qHash(const SyncOp& v, size_t s)
{
    return combine("SyncOp", v.opId, v.type, v.deviceTime, v.performedBy, v.payload) ^ s;
}
size_t qHash(const OpResult& v, size_t s)
{
    return combine("OpResult", v.opId, v.status, v.reason, v.serverTime, v.adjusted, v.existingMemberId, v.field) ^ s;
}
size_t qHash(const PushResponse& v, size_t s)
{
    return combine("PushResponse", v.results, v.serverTime, v.pullCursor) ^ s;
}
size_t qHash(const PullResponse& v, size_t s)
{
    // The rows themselves are hashed, not the counts toString shows, so the cost grows with the
    // size of the page.
    return combine("PullResponse", v.data, v.nextCursor, v.hasMore, v.serverTime) ^ s;
}
size_t qHash(const UserNotification& v, size_t s)
{
    return combine("UserNotification", v.id, v.type, v.title, v.body, v.data, v.readAt, v.createdAt) ^ s;
}
size_t qHash(const NotificationsPage& v, size_t s)
{
    return combine("NotificationsPage", v.items, v.nextCursor, v.hasMore) ^ s;
}
size_t qHash(const Plan& v, size_t s)
{
    return combine("Plan", v.id, v.name, v.type, v.durationDays, v.price, v.currency, v.isActive, v.sortOrder,
                   v.audience, v.updatedAt)
           ^ s;
}
size_t qHash(const PriceHistory& v, size_t s)
{
    return combine("PriceHistory", v.id, v.planId, v.oldPrice, v.newPrice, v.changedBy, v.changedAt) ^ s;
}

}  // namespace korvane::server
