/*
 * Holds, for fifteen tables, sets of column values in which "not given" and "given as null" stay
 * distinct. Each struct passes itself to ValueSet, so the base can work on the concrete type, and
 * names its row struct as RowType. KORVANE_FIELDS repeats the members in declaration order, so a
 * new column has to be added in both places. Where a struct has insert, it marks its plain
 * arguments present on top of a starting set, which is empty by default, and returns the result by
 * value. The assertions at the end check every struct at compile time.
 */
#pragma once
// One value set per written table: each member absent or present (Value<T>), in column
// order. Build them with designated initializers, e.g.
//   MembersCompanion{.name = QStringLiteral("Sara"), .phone = std::nullopt}
// or with `insert(required..., {optional members})` for a new row.
#include "app/database/rows.h"

namespace korvane::db {

// Short names for Value<T>; V itself serves the enum columns. The Opt forms have two kinds of
// empty: std::nullopt gives a present null, while {} or no initializer gives an absent value. The
// other forms do not accept std::nullopt. value() does not check presence: an absent VInt reads as
// 0 and an absent VText as an empty string, so test present() first.
template <typename T>
using V = Value<T>;
using VText = Value<QString>;
using VOptText = Value<std::optional<QString>>;
using VInt = Value<qint64>;
using VOptInt = Value<std::optional<qint64>>;
using VBool = Value<bool>;
using VDateTime = Value<DateTime>;
using VOptDateTime = Value<std::optional<DateTime>>;

// Member order is part of the interface: C++20 requires designated initializers to follow
// declaration order, so moving a member can break callers that use them.
struct GymsCompanion : ValueSet<GymsCompanion> {
    using RowType = GymRow;
    // A plain string that the compiler does not tie to the struct, so a rename has to change both.
    static constexpr const char* kTypeName = "GymsCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VInt id;
    // Neither column accepts std::nullopt, unlike phone and city below, which can be present and
    // null.
    VText name, slug;
    VOptText phone;
    VText country;
    VOptText city;
    VText timezone, currency, locale;
    VOptText logoUrl;
    VText settings, whatsapp;
    V<GymStatus> status;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, name, slug, phone, country, city, timezone, currency, locale,
                   logoUrl, settings, whatsapp, status)

    static GymsCompanion insert(QString name, QString slug, QString country, QString timezone, QString currency,
                                QString locale, GymStatus status, GymsCompanion c = {})
    {
        // Assigning a plain value first converts it to a present Value, so no flag has to be set
        // by hand. The arguments are applied after c arrives and therefore win: a name already set
        // in c is replaced by the name argument. Members not assigned here, such as id, settings
        // and whatsapp, keep what c holds, which is absent by default.
        c.name = std::move(name);
        c.slug = std::move(slug);
        c.country = std::move(country);
        c.timezone = std::move(timezone);
        c.currency = std::move(currency);
        c.locale = std::move(locale);
        c.status = status;
        return c;
    }
};

// Here phone is a plain VText, while in GymsCompanion and MembersCompanion it is nullable; code
// that writes std::nullopt there does not compile here.
struct UsersCompanion : ValueSet<UsersCompanion> {
    using RowType = UserRow;
    static constexpr const char* kTypeName = "UsersCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VInt id;
    VText name, phone;
    V<UserRole> role;
    VBool isActive;
    VOptDateTime deletedAt;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, name, phone, role, isActive, deletedAt)

    static UsersCompanion insert(QString name, QString phone, UserRole role, UsersCompanion c = {})
    {
        // id and isActive are not arguments, so they stay absent unless c carries them. name and
        // phone are both QString, so swapping them at a call still compiles.
        c.name = std::move(name);
        c.phone = std::move(phone);
        c.role = role;
        return c;
    }
};

// Has no insert, so the compiler does not ask for any column; a caller that builds a new row must
// set what it needs by name.
struct PlansCompanion : ValueSet<PlansCompanion> {
    using RowType = PlanRow;
    static constexpr const char* kTypeName = "PlansCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VInt id;
    VText name;
    V<PlanType> type;
    // Value converts with parentheses, which allows narrowing: a double of 12.5 compiles and is
    // stored as 12. Convert to whole units before assigning.
    VInt durationDays, price;
    VOptText currency;
    VBool isActive;
    VInt sortOrder;
    V<PlanAudience> audience;
    VOptDateTime deletedAt;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, name, type, durationDays, price, currency, isActive, sortOrder,
                   audience, deletedAt)
};

struct MembersCompanion : ValueSet<MembersCompanion> {
    using RowType = MemberRow;
    static constexpr const char* kTypeName = "MembersCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VText id, membershipNumber;
    VBool isProvisionalNumber;
    VText name;
    // birthDate is text, not a DateTime, so this type puts no check on its format.
    VOptText phone, birthDate;
    // Three states are possible: absent, present with std::nullopt, and present with a Gender.
    V<std::optional<Gender>> gender;
    VOptText photoUrl, photoLocalPath, notes;
    VDateTime joinedAt;
    V<CardStatus> cardStatus;
    VOptDateTime cardSentAt;
    VOptText cardError;
    VText source;
    VOptDateTime photoUpdatedAt;
    VOptText photoCachedPath;
    VText activity;
    VOptText needsFix, duplicateOfId;
    VOptDateTime deletedAt;
    // Declared but left out of KORVANE_FIELDS, so it is not one of the listed fields. The same
    // holds for every rowid below; the sets with an integer id have none.
    VInt rowid;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, membershipNumber, isProvisionalNumber, name, phone, birthDate,
                   gender, photoUrl, photoLocalPath, notes, joinedAt, cardStatus, cardSentAt, cardError, source,
                   photoUpdatedAt, photoCachedPath, activity, needsFix, duplicateOfId, deletedAt)

    static MembersCompanion insert(QString id, QString membershipNumber, QString name, DateTime joinedAt,
                                   MembersCompanion c = {})
    {
        // cardStatus, source and activity are not nullable, yet insert does not ask for them; they
        // stay absent unless c sets them.
        c.id = std::move(id);
        c.membershipNumber = std::move(membershipNumber);
        c.name = std::move(name);
        c.joinedAt = joinedAt;
        return c;
    }
};

struct SubscriptionsCompanion : ValueSet<SubscriptionsCompanion> {
    using RowType = SubscriptionRow;
    static constexpr const char* kTypeName = "SubscriptionsCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VText id, memberId;
    VInt planId, pricePaid, listPrice;
    // Independent of the two prices above: setting pricePaid to a value other than listPrice does
    // not change this flag.
    VBool isCustomPrice;
    VOptText currency;
    VDateTime startsAt, endsAt;
    V<SubscriptionStatus> status;
    // Not linked to the days member of SubscriptionFreezesCompanion; a caller that writes one has
    // to set the other itself.
    VInt frozenDaysTotal;
    VText source;
    VInt performedBy;
    VInt rowid;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, memberId, planId, pricePaid, listPrice, isCustomPrice, currency,
                   startsAt, endsAt, status, frozenDaysTotal, source, performedBy)
};

struct SubscriptionFreezesCompanion : ValueSet<SubscriptionFreezesCompanion> {
    using RowType = SubscriptionFreezeRow;
    static constexpr const char* kTypeName = "SubscriptionFreezesCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VText id, subscriptionId;
    VDateTime frozenAt;
    VOptDateTime resumedAt;
    // Nullable like resumedAt, but the two are separate values, and setting one does not fill in
    // the other.
    VOptInt days;
    VOptText reason;
    VInt performedBy;
    VInt rowid;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, subscriptionId, frozenAt, resumedAt, days, reason, performedBy)
};

struct PaymentsCompanion : ValueSet<PaymentsCompanion> {
    using RowType = PaymentRow;
    static constexpr const char* kTypeName = "PaymentsCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VText id;
    // All three links are nullable and insert takes none of them, so a set with no link at all can
    // be built.
    VOptText memberId, subscriptionId, dailyEntryId;
    VInt amount;
    V<PaymentMethod> method;
    VOptText currency;
    VDateTime paidAt;
    VInt performedBy;
    // The two payment links are independent: setting reversesPaymentId in one set does not touch
    // reversedByPaymentId in the set of the other payment.
    VOptText reversedByPaymentId, reversesPaymentId, reversalReason;
    VText source;
    VInt rowid;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, memberId, subscriptionId, dailyEntryId, amount, method, currency,
                   paidAt, performedBy, reversedByPaymentId, reversesPaymentId, reversalReason, source)

    static PaymentsCompanion insert(QString id, qint64 amount, DateTime paidAt, qint64 performedBy,
                                    PaymentsCompanion c = {})
    {
        // method is not an argument and is absent unless c provides it, unlike in
        // CheckinsCompanion, whose insert requires its method.
        c.id = std::move(id);
        c.amount = amount;
        c.paidAt = paidAt;
        c.performedBy = performedBy;
        return c;
    }
};

struct DailyEntriesCompanion : ValueSet<DailyEntriesCompanion> {
    using RowType = DailyEntryRow;
    static constexpr const char* kTypeName = "DailyEntriesCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VText id;
    VInt planId, amount;
    VOptText currency;
    VDateTime enteredAt;
    VOptText guestName, guestPhone;
    V<std::optional<Gender>> guestGender;
    VInt performedBy;
    VInt rowid;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, planId, amount, currency, enteredAt, guestName, guestPhone,
                   guestGender, performedBy)

    static DailyEntriesCompanion insert(QString id, qint64 planId, qint64 amount, DateTime enteredAt,
                                        qint64 performedBy, DailyEntriesCompanion c = {})
    {
        // planId and amount are neighbouring qint64 arguments, so insert(id, 3, 500, ...) and
        // insert(id, 500, 3, ...) both compile; only the first means plan 3 and amount 500.
        c.id = std::move(id);
        c.planId = planId;
        c.amount = amount;
        c.enteredAt = enteredAt;
        c.performedBy = performedBy;
        return c;
    }
};

struct CheckinsCompanion : ValueSet<CheckinsCompanion> {
    using RowType = CheckinRow;
    static constexpr const char* kTypeName = "CheckinsCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VText id, memberId;
    VOptText subscriptionId;
    VDateTime checkedInAt;
    V<CheckinMethod> method;
    V<CheckinResult> result;
    VOptText overrideReason;
    VInt performedBy;
    VInt rowid;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, memberId, subscriptionId, checkedInAt, method, result,
                   overrideReason, performedBy)

    static CheckinsCompanion insert(QString id, QString memberId, DateTime checkedInAt, CheckinMethod method,
                                    CheckinResult result, qint64 performedBy, CheckinsCompanion c = {})
    {
        // id and memberId are neighbouring QString arguments, so a swap is not caught by the
        // compiler. subscriptionId stays absent by default, which differs from a present null.
        c.id = std::move(id);
        c.memberId = std::move(memberId);
        c.checkedInAt = checkedInAt;
        c.method = method;
        c.result = result;
        c.performedBy = performedBy;
        return c;
    }
};

struct ExpensesCompanion : ValueSet<ExpensesCompanion> {
    using RowType = ExpenseRow;
    static constexpr const char* kTypeName = "ExpensesCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VText id;
    VInt amount;
    V<ExpenseCategory> category;
    VOptText currency, note;
    VDateTime spentAt;
    VInt performedBy;
    VInt rowid;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, amount, category, currency, note, spentAt, performedBy)

    static ExpensesCompanion insert(QString id, qint64 amount, ExpenseCategory category, DateTime spentAt,
                                    qint64 performedBy, ExpensesCompanion c = {})
    {
        // currency and note are the nullable columns a caller may add through c, for example
        // {.note = text}.
        c.id = std::move(id);
        c.amount = amount;
        c.category = category;
        c.spentAt = spentAt;
        c.performedBy = performedBy;
        return c;
    }
};

// Has no insert, so id, name and definition are not enforced and must be set by name.
struct CardTemplatesCompanion : ValueSet<CardTemplatesCompanion> {
    using RowType = CardTemplateRow;
    static constexpr const char* kTypeName = "CardTemplatesCompanion";
    VOptDateTime createdAt, updatedAt, syncedAt;
    VText id, name, definition;
    VOptText previewUrl;
    VBool isDefault;
    VText scope;
    VInt rowid;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, name, definition, previewUrl, isDefault, scope)
};

struct PhotoUploadsCompanion : ValueSet<PhotoUploadsCompanion> {
    using RowType = PhotoUploadRow;
    static constexpr const char* kTypeName = "PhotoUploadsCompanion";
    VText memberId;
    VOptText localPath;
    VInt attempts;
    VOptText lastError;
    // Not nullable and required by insert, unlike the createdAt of the sets above, and there is no
    // updatedAt or syncedAt beside it.
    VDateTime createdAt;
    VInt rowid;
    KORVANE_FIELDS(memberId, localPath, attempts, lastError, createdAt)

    static PhotoUploadsCompanion insert(QString memberId, DateTime createdAt, PhotoUploadsCompanion c = {})
    {
        c.memberId = std::move(memberId);
        c.createdAt = createdAt;
        return c;
    }
};

struct UserNotificationsCompanion : ValueSet<UserNotificationsCompanion> {
    using RowType = UserNotificationRow;
    static constexpr const char* kTypeName = "UserNotificationsCompanion";
    VInt id;
    VText type, title, body, data;
    VOptDateTime readAt;
    VDateTime createdAt;
    KORVANE_FIELDS(id, type, title, body, data, readAt, createdAt)

    static UserNotificationsCompanion insert(QString type, QString title, QString body, DateTime createdAt,
                                             UserNotificationsCompanion c = {})
    {
        // id, data and readAt are left to c. The three leading QString arguments are told apart by
        // position alone.
        c.type = std::move(type);
        c.title = std::move(title);
        c.body = std::move(body);
        c.createdAt = createdAt;
        return c;
    }
};

struct PendingOpsCompanion : ValueSet<PendingOpsCompanion> {
    using RowType = PendingOpRow;
    static constexpr const char* kTypeName = "PendingOpsCompanion";
    VText opId, type, payload;
    VDateTime deviceTime;
    VInt performedBy;
    VDateTime createdAt;
    VInt attempts;
    VOptText lastError;
    V<PendingOpState> state;
    VInt rowid;
    KORVANE_FIELDS(opId, type, payload, deviceTime, performedBy, createdAt, attempts, lastError, state)

    static PendingOpsCompanion insert(QString opId, QString type, QString payload, DateTime deviceTime,
                                      qint64 performedBy, DateTime createdAt, PendingOpsCompanion c = {})
    {
        // deviceTime and createdAt are separate DateTime arguments with performedBy between them;
        // neither is derived from the other. attempts, lastError and state stay absent unless c
        // holds them.
        c.opId = std::move(opId);
        c.type = std::move(type);
        c.payload = std::move(payload);
        c.deviceTime = deviceTime;
        c.performedBy = performedBy;
        c.createdAt = createdAt;
        return c;
    }
};

struct SyncStateCompanion : ValueSet<SyncStateCompanion> {
    using RowType = SyncStateRow;
    static constexpr const char* kTypeName = "SyncStateCompanion";
    VText key, value;
    VInt rowid;
    KORVANE_FIELDS(key, value)

    static SyncStateCompanion insert(QString key, QString value, SyncStateCompanion c = {})
    {
        // Both listed columns are arguments, so c can add only rowid; a key or value in it is
        // overwritten.
        c.key = std::move(key);
        c.value = std::move(value);
        return c;
    }
};

// A false result stops the build of any source that includes this header. Nothing else here
// applies the check, so a new struct needs its own line.
static_assert(fieldsMatchColumns<GymsCompanion>);
static_assert(fieldsMatchColumns<UsersCompanion>);
static_assert(fieldsMatchColumns<PlansCompanion>);
static_assert(fieldsMatchColumns<MembersCompanion>);
static_assert(fieldsMatchColumns<SubscriptionsCompanion>);
static_assert(fieldsMatchColumns<SubscriptionFreezesCompanion>);
static_assert(fieldsMatchColumns<PaymentsCompanion>);
static_assert(fieldsMatchColumns<DailyEntriesCompanion>);
static_assert(fieldsMatchColumns<CheckinsCompanion>);
static_assert(fieldsMatchColumns<ExpensesCompanion>);
static_assert(fieldsMatchColumns<CardTemplatesCompanion>);
static_assert(fieldsMatchColumns<PhotoUploadsCompanion>);
static_assert(fieldsMatchColumns<UserNotificationsCompanion>);
static_assert(fieldsMatchColumns<PendingOpsCompanion>);
static_assert(fieldsMatchColumns<SyncStateCompanion>);

}  // namespace korvane::db
