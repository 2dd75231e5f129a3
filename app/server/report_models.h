/*
 * Declares the report value types with their JSON, text and hash functions. The types are plain
 * structs with public members: a static reader fills one, toJson writes it, and no state is shared
 * between them. Members with a usable default, such as counts, start at 0, while an optional marks
 * a value whose absence must stay visible. Equality compares member by member, and each struct has
 * a qHash overload, so the values can be compared and used as keys in Qt's hashed containers.
 */
#pragma once
// The report answers of the gym's server. Each model reads the server's JSON (or its
// envelope through fromResponse) and writes the form kept in the report cache,
// which its reader reads back.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace korvane::server {

// Values travel as text through wireText, not as numbers, so reordering the enumerators leaves
// cached JSON readable. Renaming a text in the tables of the source file does not.
enum class ReportGranularity { day, month, year };
// The unknown value stands for a type that is missing or not recognised; reading an entry does not
// fail because of it.
enum class CashBookType { subscription, dailyEntry, reversal, expense, unknown };
// Has no unknown value: ReportSubscription::fromJson falls back to active.
enum class SubscriptionStatus { active, expiring, expired, frozen, cancelled, upcoming };
enum class CardStatus { none, pending, sent, failed, skipped };

QString wireText(ReportGranularity v);
QString wireText(CashBookType v);
QString wireText(SubscriptionStatus v);
QString wireText(CardStatus v);
// Empty for a text that names no granularity. The match is exact, including case.
std::optional<ReportGranularity> reportGranularityFromWire(const QString& s);

// The member order matters to fromJson and operator+, which fill the struct by position.
struct GenderCount {
    qint64 m = 0;
    qint64 f = 0;
    qint64 unknown = 0;

    static GenderCount fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    // Adds count by count and leaves both operands unchanged: {2, 3, 1} + {1, 0, 4} gives {3, 3,
    // 5}.
    GenderCount operator+(const GenderCount& o) const { return {m + o.m, f + o.f, unknown + o.unknown}; }
    bool operator==(const GenderCount&) const = default;
};

struct RevenueTotals {
    qint64 subscriptions = 0;
    qint64 dailyEntries = 0;
    qint64 total = 0;

    static RevenueTotals fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const RevenueTotals&) const = default;
};

// Holds three separate amounts as sent; "all" is not computed from the others.
struct RevenueByAudience {
    qint64 all = 0;
    qint64 female = 0;
    qint64 male = 0;

    static RevenueByAudience fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const RevenueByAudience&) const = default;
};

struct MembersByGender {
    GenderCount active;
    GenderCount newMembers;

    static MembersByGender fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const MembersByGender&) const = default;
};

// The first members are present in each summary, with zeros for missing numbers. The four optional
// breakdowns tell "not sent" from "sent with zeros", so test them before use.
struct ReportSummary {
    std::optional<QString> currency;
    RevenueTotals revenue;
    qint64 expensesTotal = 0;
    qint64 net = 0;
    qint64 activeMembers = 0;
    qint64 newMembers = 0;
    qint64 checkins = 0;
    qint64 dailyEntriesCount = 0;
    std::optional<MembersByGender> membersByGender;
    std::optional<GenderCount> checkinsByGender;
    std::optional<GenderCount> dailyEntriesByGender;
    std::optional<RevenueByAudience> revenueByAudience;

    static ReportSummary fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ReportSummary&) const = default;
};

struct RevenuePoint {
    // Kept as the server's text and not parsed into a date.
    QString period;
    qint64 subscriptions = 0;
    qint64 dailyEntries = 0;
    qint64 expenses = 0;
    qint64 net = 0;

    static RevenuePoint fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const RevenuePoint&) const = default;
};

struct RevenueReport {
    std::optional<QString> currency;
    // Not part of the envelope that fromResponse reads; it is set from the caller's request, and
    // day remains when a cached report carries none.
    ReportGranularity granularity = ReportGranularity::day;
    QList<RevenuePoint> points;

    static RevenueReport fromResponse(const QJsonObject& answer, ReportGranularity asked);
    static RevenueReport fromJson(const QJsonObject& cached);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const RevenueReport&) const = default;
};

struct CashBookEntry {
    QDateTime time;
    CashBookType type = CashBookType::unknown;
    qint64 amount = 0;
    qint64 performedBy = 0;
    // Text whatever the JSON kind was: a numeric reference of 42 is held as "42".
    std::optional<QString> ref;

    static CashBookEntry fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CashBookEntry&) const = default;
};

// The date and total are filled in by fromResponse when the server omits them; income and expenses
// stay empty in that case.
struct CashBook {
    QString date;
    std::optional<QString> currency;
    qint64 total = 0;
    std::optional<qint64> income;
    std::optional<qint64> expenses;
    // Keyed by the user as text, since JSON object keys are strings, whereas
    // CashBookEntry::performedBy is a number.
    QMap<QString, qint64> byUser;
    QList<CashBookEntry> entries;

    static CashBook fromResponse(const QJsonObject& answer, const QString& askedDate);
    static CashBook fromJson(const QJsonObject& cached);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const CashBook&) const = default;
};

// Needs an id, member id, plan id, start and end to be read; the other fields have defaults or may
// be absent.
struct ReportSubscription {
    QString id;
    QString memberId;
    qint64 planId = 0;
    qint64 pricePaid = 0;
    qint64 listPrice = 0;
    std::optional<QString> currency;
    bool isCustomPrice = false;
    QDateTime startsAt;
    QDateTime endsAt;
    SubscriptionStatus status = SubscriptionStatus::active;
    qint64 frozenDaysTotal = 0;
    qint64 performedBy = 0;
    std::optional<QDateTime> updatedAt;

    static ReportSubscription fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ReportSubscription&) const = default;
};

struct ReportMember {
    QString id;
    QString membershipNumber;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> photoUrl;
    std::optional<QDateTime> joinedAt;
    // Held by value, so a copied member carries its own subscription.
    std::optional<ReportSubscription> currentSubscription;
    CardStatus cardStatus = CardStatus::none;

    static ReportMember fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const ReportMember&) const = default;
};

struct FrequentGuest {
    QString guestPhone;
    std::optional<QString> guestName;
    qint64 count = 0;
    qint64 totalPaid = 0;

    static FrequentGuest fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const FrequentGuest&) const = default;
};

// The month comes from the server or, failing that, from the request, and is required in the
// cached form.
struct FrequentGuestsReport {
    QString month;
    std::optional<QString> currency;
    QList<FrequentGuest> guests;

    static FrequentGuestsReport fromResponse(const QJsonObject& answer, const QString& askedMonth);
    static FrequentGuestsReport fromJson(const QJsonObject& cached);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const FrequentGuestsReport&) const = default;
};

// The overloads stand in the types' own namespace so that argument-dependent lookup finds them
// from Qt's containers. They must stay consistent with operator==: two equal values have to hash
// alike under the same seed.
size_t qHash(const GenderCount& v, size_t seed = 0);
size_t qHash(const RevenueTotals& v, size_t seed = 0);
size_t qHash(const RevenueByAudience& v, size_t seed = 0);
size_t qHash(const MembersByGender& v, size_t seed = 0);
size_t qHash(const ReportSummary& v, size_t seed = 0);
size_t qHash(const RevenuePoint& v, size_t seed = 0);
size_t qHash(const RevenueReport& v, size_t seed = 0);
size_t qHash(const CashBookEntry& v, size_t seed = 0);
size_t qHash(const CashBook& v, size_t seed = 0);
size_t qHash(const ReportSubscription& v, size_t seed = 0);
size_t qHash(const ReportMember& v, size_t seed = 0);
size_t qHash(const FrequentGuest& v, size_t seed = 0);
size_t qHash(const FrequentGuestsReport& v, size_t seed = 0);

}  // namespace korvane::server
