/*
 * Declares the value types that the gym's server answers are read into and written back from, with
 * no behaviour of their own beyond conversion, comparison and hashing. JSON objects enter through
 * the static fromJson functions, which return filled structs; toJson goes the other way, and the
 * enumerations cross that border as texts through wireText and the FromWire functions. Larger
 * values hold smaller ones by value, so a copy of a MeResponse carries its own User and Gym. That
 * also fixes the order of declaration: a struct must be complete before another can hold it, which
 * is why the settings come before Gym and Gym before the answers.
 */
#pragma once
// Values that travel between the gym's server, the session and the local copies.
// Every model is a plain immutable value: equality by value, a matching qHash,
// toString() for logs, fromJson (strict) and toJson (every key, null for absent).
// A changed value is a copy with the field assigned.
#include "app/sync/core/device_identity.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace korvane::server {

// Scoped enumerations, so names such as active or none cannot be mixed up between types, and
// wireText and enumText can be overloaded on the type alone. A new enumerator needs its text in
// both of those and in the matching FromWire function, or it cannot make the round trip.
enum class UserRole { owner, staff, checkin };
enum class GymStatus { active, suspended, archived };
enum class Digits { western, eastern };
enum class WhatsAppProvider { none, evolution, cloudApi };
enum class WhatsAppStatus { unlinked, linking, connected, disconnected, banned, paused };
enum class OpStatus { applied, duplicate, rejected };
enum class PlanType { membership, daily };
enum class PlanAudience { all, female, male };

// Wire texts ("cloud_api") and value names ("cloudApi") of the enumerations.
QString wireText(UserRole v);
QString wireText(GymStatus v);
QString wireText(Digits v);
QString wireText(WhatsAppProvider v);
QString wireText(WhatsAppStatus v);
QString wireText(OpStatus v);
QString wireText(PlanType v);
QString wireText(PlanAudience v);
// The reading functions carry the type in their names because C++ cannot overload on the return
// type alone. The result is optional so that a text matching no value can be told apart from a
// real one; check it before dereferencing.
std::optional<UserRole> userRoleFromWire(const QString& s);
std::optional<GymStatus> gymStatusFromWire(const QString& s);
std::optional<Digits> digitsFromWire(const QString& s);
std::optional<WhatsAppProvider> whatsAppProviderFromWire(const QString& s);
std::optional<WhatsAppStatus> whatsAppStatusFromWire(const QString& s);
std::optional<OpStatus> opStatusFromWire(const QString& s);
std::optional<PlanType> planTypeFromWire(const QString& s);
std::optional<PlanAudience> planAudienceFromWire(const QString& s);
QString enumText(UserRole v);
QString enumText(GymStatus v);
QString enumText(Digits v);
QString enumText(WhatsAppProvider v);
QString enumText(WhatsAppStatus v);
QString enumText(OpStatus v);
QString enumText(PlanType v);
QString enumText(PlanAudience v);

struct User {
    qint64 id = 0;
    QString name;
    QString phone;
    // Starts at staff, not at the first enumerator, so a User that has not been filled in does not
    // come out as an owner.
    UserRole role = UserRole::staff;
    bool isActive = true;

    static User fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    // The defaulted comparison takes in each field, so a new field joins it without further work.
    // qHash, toJson, fromJson and toString are separate functions and have to be extended by hand.
    // Equal values must keep giving equal hashes.
    bool operator==(const User&) const = default;
};

struct CardSettings {
    QString templateId = QStringLiteral("plovest-ticket");
    bool accentLogo = true;
    bool showPhone = false;
    bool autoSendOnJoin = false;
    bool resendOnRenewal = false;
    // Optional, so "no colour given" stays distinct from an empty text; the two compare as
    // different.
    std::optional<QString> brandColor;

    static CardSettings fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CardSettings&) const = default;
};

struct ReceiptSettings {
    bool autoSend = false;

    static ReceiptSettings fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ReceiptSettings&) const = default;
};

struct NotificationSettings {
    bool expiring = true;
    bool whatsapp = true;
    bool moneyAlerts = true;
    bool sync = true;
    bool payments = true;

    static NotificationSettings fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const NotificationSettings&) const = default;
};

struct GymSettings {
    bool staffCanOverridePrice = false;
    // The braces pick the list-of-elements constructor: the default is the two entries 2 and 1,
    // not two copies of 1. Order counts in comparison, so {2, 1} and {1, 2} make two GymSettings
    // unequal.
    QList<qint64> reminderDaysBefore{2, 1};
    Digits digits = Digits::western;
    QString membershipNumberPrefix;
    CardSettings card;
    ReceiptSettings receipts;
    NotificationSettings notifications;

    static GymSettings fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const GymSettings&) const = default;
};

struct GymWhatsApp {
    std::optional<QString> number;
    // Together with the status below, the default describes a gym with nothing linked: provider
    // none, status unlinked.
    WhatsAppProvider provider = WhatsAppProvider::none;
    WhatsAppStatus status = WhatsAppStatus::unlinked;
    std::optional<QDateTime> linkedAt;
    std::optional<QString> lastError;
    qint64 dailyCap = 0;
    qint64 sentToday = 0;

    static GymWhatsApp fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const GymWhatsApp&) const = default;
};

struct Gym {
    qint64 id = 0;
    QString name;
    QString slug;
    std::optional<QString> phone;
    QString country;
    std::optional<QString> city;
    QString timezone;
    QString currency;
    QString locale;
    std::optional<QString> logoUrl;
    GymSettings settings;
    GymWhatsApp whatsapp;
    GymStatus status = GymStatus::active;

    static Gym fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Gym&) const = default;
};

struct SupportInfo {
    std::optional<QString> whatsapp;
    std::optional<QString> phone;
    std::optional<QString> email;

    static SupportInfo fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SupportInfo&) const = default;
};

struct LegalInfo {
    std::optional<QString> privacyUrl;
    std::optional<QString> termsUrl;
    QString version;

    static LegalInfo fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const LegalInfo&) const = default;
};

struct AppUpdate {
    // Both versions are texts, so the plain QString operators compare them character by character:
    // "10" sorts before "9". Ordering two versions needs a comparison by numeric parts.
    QString latestVersion;
    QString minSupportedVersion;
    std::optional<QString> downloadUrl;
    QMap<QString, QString> notes;

    static AppUpdate fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const AppUpdate&) const = default;
};

struct MeResponse {
    User user;
    Gym gym;
    QDateTime serverTime;
    bool mustChangePassword = false;
    SupportInfo support;
    // An absent LegalInfo is not the same as one whose fields are empty, and the same holds for
    // appUpdate. Test either one before reaching into it; support, by contrast, is always there as
    // an object, with its own fields optional.
    std::optional<LegalInfo> legal;
    qint64 notificationsUnread = 0;
    std::optional<AppUpdate> appUpdate;

    static MeResponse fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const MeResponse&) const = default;
};

struct LoginResponse {
    // Takes part in operator==, so two sign-ins of the same user with different tokens are
    // different values.
    QString token;
    User user;
    Gym gym;

    static LoginResponse fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    // The token never appears in the text form.
    QString toString() const;
    bool operator==(const LoginResponse&) const = default;
};

// The device record sent at sign-in; made by DeviceIdentity.
using DeviceInfo = korvane::sync::DeviceInfo;
// A free function because DeviceInfo is only an alias for a type of the sync namespace, so a
// toJson member cannot be added to it from here.
QJsonObject devicePayload(const DeviceInfo& d);

struct WhatsAppLink {
    QString qr;
    std::optional<QString> pairingCode;
    QDateTime expiresAt;
    // Starts at linking, unlike GymWhatsApp::status, which starts at unlinked: this value stands
    // for an attempt under way.
    WhatsAppStatus status = WhatsAppStatus::linking;

    static WhatsAppLink fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const WhatsAppLink&) const = default;
};

// Has toJson but no fromJson, as it is only written out as JSON here; the answer to it is read as
// an OpResult.
struct SyncOp {
    QString opId;
    QString type;
    QDateTime deviceTime;
    qint64 performedBy = 0;
    QJsonObject payload;

    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SyncOp&) const = default;
};

struct OpResult {
    // Same kind of id as SyncOp::opId, which lets a result be matched to its operation by id and
    // not by its place in the list.
    QString opId;
    // A default-constructed result already reads as applied, so do not use an empty OpResult to
    // mean "no answer yet".
    OpStatus status = OpStatus::applied;
    std::optional<QString> reason;
    std::optional<QDateTime> serverTime;
    std::optional<QJsonObject> adjusted;
    std::optional<QString> existingMemberId;
    std::optional<QString> field;

    static OpResult fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const OpResult&) const = default;
};

struct PushResponse {
    QList<OpResult> results;
    QDateTime serverTime;
    std::optional<QString> pullCursor;

    // Takes the "data" object, while PullResponse::fromJson takes the whole answer. Both
    // parameters are QJsonObject, so the compiler does not notice if the wrong level is passed.
    static PushResponse fromJson(const QJsonObject& data);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const PushResponse&) const = default;
};

struct PullResponse {
    // Rows stay raw JSON objects grouped under a text key, leaving their decoding to the caller.
    // QMap iterates in key order, not in the order of arrival, so code that needs one group
    // handled before another must ask for it by key.
    QMap<QString, QList<QJsonObject>> data;
    std::optional<QString> nextCursor;
    // Nothing in the type ties this flag to nextCursor; check that the cursor holds a value before
    // using it to ask for more.
    bool hasMore = false;
    QDateTime serverTime;

    // Reads the whole answer object, envelope included.
    static PullResponse fromJson(const QJsonObject& answer);
    QString toString() const;
    bool operator==(const PullResponse&) const = default;
};

// A notification's "data" as texts: an object's entries without the null ones, numbers
// and booleans as their text, objects and lists as their JSON text; anything that is not
// an object gives {}. The one reading of it, for the server's answers and stored rows.
QMap<QString, QString> notificationDataOf(const QJsonValue& data);

struct UserNotification {
    qint64 id = 0;
    QString type;
    QString title;
    QString body;
    // Only texts are kept, so the original JSON type is gone: the number 5 and the text "5" both
    // end up as "5".
    QMap<QString, QString> data;
    std::optional<QDateTime> readAt;
    QDateTime createdAt;

    static UserNotification fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const UserNotification&) const = default;
};

struct NotificationsPage {
    QList<UserNotification> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;

    // Reads the whole answer object of the notifications list.
    static NotificationsPage fromJson(const QJsonObject& answer);
    QString toString() const;
    bool operator==(const NotificationsPage&) const = default;
};

struct Plan {
    qint64 id = 0;
    QString name;
    PlanType type = PlanType::membership;
    qint64 durationDays = 0;
    // A whole number, like the prices in PriceHistory, so comparing and adding prices has no
    // rounding.
    qint64 price = 0;
    std::optional<QString> currency;
    bool isActive = true;
    qint64 sortOrder = 0;
    PlanAudience audience = PlanAudience::all;
    std::optional<QDateTime> updatedAt;

    static Plan fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Plan&) const = default;
};

// Five fields in a row share the type qint64, so swapped values in a positional initializer still
// compile. PriceHistory{7, 3, 400, 500, 9, t} is entry 7, saying that plan 3 went from 400 to 500,
// changed by 9 at t.
struct PriceHistory {
    qint64 id = 0;
    qint64 planId = 0;
    qint64 oldPrice = 0;
    qint64 newPrice = 0;
    qint64 changedBy = 0;
    // QDateTime compares moments, not their written form: 12:00 UTC equals 14:00 at UTC+2. The
    // hash must treat such a pair alike too.
    QDateTime changedAt;

    static PriceHistory fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const PriceHistory&) const = default;
};

// One delivery record of a member-card message.
struct CardMessage {
    // A free text and not an enumeration, so the compiler does not catch a misspelt status in a
    // comparison.
    QString status = QStringLiteral("pending");
    std::optional<QString> error;
    std::optional<QDateTime> sentAt;
    std::optional<QDateTime> createdAt;

    static CardMessage fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CardMessage&) const = default;
};

// These overloads must stay in the namespace of their types, since QHash and QSet find them by
// argument-dependent lookup. A model used as a key must not change while it is stored, or it can
// no longer be found under its new hash.
size_t qHash(const CardMessage& v, size_t seed = 0);
size_t qHash(const User& v, size_t seed = 0);
size_t qHash(const CardSettings& v, size_t seed = 0);
size_t qHash(const ReceiptSettings& v, size_t seed = 0);
size_t qHash(const NotificationSettings& v, size_t seed = 0);
size_t qHash(const GymSettings& v, size_t seed = 0);
size_t qHash(const GymWhatsApp& v, size_t seed = 0);
size_t qHash(const Gym& v, size_t seed = 0);
size_t qHash(const SupportInfo& v, size_t seed = 0);
size_t qHash(const LegalInfo& v, size_t seed = 0);
size_t qHash(const AppUpdate& v, size_t seed = 0);
size_t qHash(const MeResponse& v, size_t seed = 0);
size_t qHash(const LoginResponse& v, size_t seed = 0);
size_t qHash(const WhatsAppLink& v, size_t seed = 0);
size_t qHash(const SyncOp& v, size_t seed = 0);
size_t qHash(const OpResult& v, size_t seed = 0);
size_t qHash(const PushResponse& v, size_t seed = 0);
size_t qHash(const PullResponse& v, size_t seed = 0);
size_t qHash(const UserNotification& v, size_t seed = 0);
size_t qHash(const NotificationsPage& v, size_t seed = 0);
size_t qHash(const Plan& v, size_t seed = 0);
size_t qHash(const PriceHistory& v, size_t seed = 0);

}  // namespace korvane::server
