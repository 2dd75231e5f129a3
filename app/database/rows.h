/*
 * Gives each table a plain struct whose members mirror its columns, and ties the struct to the
 * schema when compiled. kTable names the table, KORVANE_FIELDS lists the members in the order of
 * that table's column array, and the asserts at the end compare the two. A nullable column is an
 * optional here and a NOT NULL column a plain value, so a change in the schema's nullability has
 * to be made here as well. Columns of JSON stay undecoded text.
 */
#pragma once
// One immutable row type per table, fields in column order. Rows are only ever read
// (readRow); writes go through the value sets.
#include "app/database/data_row.h"

#include <optional>

namespace korvane::db {

using OptText = std::optional<QString>;
using OptInt = std::optional<qint64>;
using OptDateTime = std::optional<DateTime>;

// settings and whatsapp are NOT NULL with the default '{}', so a gym without either still has a
// JSON object to parse. whatsapp joined the table in version 4, and the default is what filled it
// for the gyms already stored.
struct GymRow : DataRow<GymRow> {
    static constexpr TableId kTable = TableId::gyms;
    static constexpr const char* kTypeName = "GymRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    qint64 id = 0;
    QString name, slug;
    OptText phone;
    QString country;
    OptText city;
    QString timezone, currency, locale;
    OptText logoUrl;
    QString settings, whatsapp;
    // The braces give an enum the value zero until a row is read into it; without them it would
    // start out indeterminate.
    GymStatus status{};
    // The order here is the column order, with the three bookkeeping columns first. A new column
    // needs its member, its place in this list and its entry in the schema's array together.
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, name, slug, phone, country, city, timezone, currency, locale,
                   logoUrl, settings, whatsapp, status)
};

// isActive and deletedAt are separate columns and the schema does not link them, so a user with
// isActive true may still have a deletedAt.
struct UserRow : DataRow<UserRow> {
    static constexpr TableId kTable = TableId::users;
    static constexpr const char* kTypeName = "UserRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    qint64 id = 0;
    QString name, phone;
    UserRole role{};
    bool isActive = true;
    OptDateTime deletedAt;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, name, phone, role, isActive, deletedAt)
};

// currency is optional because it came in version 2 without a default, which left it NULL in the
// plans stored before. audience came in version 6 as NOT NULL, so those older plans took its
// default 'all' instead. The price is a whole number, which keeps sums free of floating-point
// rounding.
struct PlanRow : DataRow<PlanRow> {
    static constexpr TableId kTable = TableId::plans;
    static constexpr const char* kTypeName = "PlanRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    qint64 id = 0;
    QString name;
    PlanType type{};
    qint64 durationDays = 0;
    qint64 price = 0;
    OptText currency;
    bool isActive = true;
    qint64 sortOrder = 0;
    PlanAudience audience{};
    OptDateTime deletedAt;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, name, type, durationDays, price, currency, isActive, sortOrder,
                   audience, deletedAt)
};

// Holds both the old and the new price, so one change can be read without looking at the row
// before it.
struct PlanPriceHistoryRow : DataRow<PlanPriceHistoryRow> {
    static constexpr TableId kTable = TableId::planPriceHistory;
    static constexpr const char* kTypeName = "PlanPriceHistoryRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    qint64 id = 0;
    qint64 planId = 0, oldPrice = 0, newPrice = 0, changedBy = 0;
    DateTime changedAt;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, planId, oldPrice, newPrice, changedBy, changedAt)
};

// The key is the text id; membershipNumber is a column of its own whose index is not unique, so
// the schema accepts two members with one number. birthDate is plain text and not an instant, so
// reading it parses nothing. source and activity are text too, so a value this code does not know
// still comes through as it is stored.
struct MemberRow : DataRow<MemberRow> {
    static constexpr TableId kTable = TableId::members;
    static constexpr const char* kTypeName = "MemberRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    QString id, membershipNumber;
    bool isProvisionalNumber = false;
    QString name;
    OptText phone, birthDate;
    std::optional<Gender> gender;
    OptText photoUrl, photoLocalPath, notes;
    DateTime joinedAt;
    CardStatus cardStatus{};
    OptDateTime cardSentAt;
    OptText cardError;
    QString source;
    OptDateTime photoUpdatedAt;
    OptText photoCachedPath;
    QString activity;
    OptText needsFix, duplicateOfId;
    OptDateTime deletedAt;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, membershipNumber, isProvisionalNumber, name, phone, birthDate,
                   gender, photoUrl, photoLocalPath, notes, joinedAt, cardStatus, cardSentAt, cardError, source,
                   photoUpdatedAt, photoCachedPath, activity, needsFix, duplicateOfId, deletedAt)
};

// pricePaid and listPrice are both stored with the subscription, so neither has to be looked up in
// the plan, whose price may have changed since. isCustomPrice is stored as well, not worked out
// from the two, so a writer has to keep the three in agreement.
struct SubscriptionRow : DataRow<SubscriptionRow> {
    static constexpr TableId kTable = TableId::subscriptions;
    static constexpr const char* kTypeName = "SubscriptionRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    QString id, memberId;
    qint64 planId = 0, pricePaid = 0, listPrice = 0;
    bool isCustomPrice = false;
    OptText currency;
    DateTime startsAt, endsAt;
    SubscriptionStatus status{};
    qint64 frozenDaysTotal = 0;
    QString source;
    qint64 performedBy = 0;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, memberId, planId, pricePaid, listPrice, isCustomPrice, currency,
                   startsAt, endsAt, status, frozenDaysTotal, source, performedBy)
};

// resumedAt and days are each nullable on their own, so code that reads a freeze must test each of
// them and not infer one from the other.
struct SubscriptionFreezeRow : DataRow<SubscriptionFreezeRow> {
    static constexpr TableId kTable = TableId::subscriptionFreezes;
    static constexpr const char* kTypeName = "SubscriptionFreezeRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    QString id, subscriptionId;
    DateTime frozenAt;
    OptDateTime resumedAt;
    OptInt days;
    OptText reason;
    qint64 performedBy = 0;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, subscriptionId, frozenAt, resumedAt, days, reason, performedBy)
};

// The three links to a member, a subscription and a daily entry are all optional, and the schema
// does not demand that one be set. A reversal can be followed from both ends through
// reversedByPaymentId and reversesPaymentId. The second came in version 3, so a payment stored
// before that has it empty unless it was filled in later.
struct PaymentRow : DataRow<PaymentRow> {
    static constexpr TableId kTable = TableId::payments;
    static constexpr const char* kTypeName = "PaymentRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    QString id;
    OptText memberId, subscriptionId, dailyEntryId;
    qint64 amount = 0;
    PaymentMethod method{};
    OptText currency;
    DateTime paidAt;
    qint64 performedBy = 0;
    OptText reversedByPaymentId, reversesPaymentId, reversalReason;
    QString source;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, memberId, subscriptionId, dailyEntryId, amount, method, currency,
                   paidAt, performedBy, reversedByPaymentId, reversesPaymentId, reversalReason, source)
};

// There is no member id here: the guest's details sit in the row itself, and each may be missing.
// A payment points to the entry through its dailyEntryId, not the other way round.
struct DailyEntryRow : DataRow<DailyEntryRow> {
    static constexpr TableId kTable = TableId::dailyEntries;
    static constexpr const char* kTypeName = "DailyEntryRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    QString id;
    qint64 planId = 0, amount = 0;
    OptText currency;
    DateTime enteredAt;
    OptText guestName, guestPhone;
    std::optional<Gender> guestGender;
    qint64 performedBy = 0;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, planId, amount, currency, enteredAt, guestName, guestPhone,
                   guestGender, performedBy)
};

// The result is stored with the check-in, so later changes to the subscription do not alter what
// was recorded. subscriptionId may be empty while memberId may not.
struct CheckinRow : DataRow<CheckinRow> {
    static constexpr TableId kTable = TableId::checkins;
    static constexpr const char* kTypeName = "CheckinRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    QString id, memberId;
    OptText subscriptionId;
    DateTime checkedInAt;
    CheckinMethod method{};
    CheckinResult result{};
    OptText overrideReason;
    qint64 performedBy = 0;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, memberId, subscriptionId, checkedInAt, method, result,
                   overrideReason, performedBy)
};

struct ExpenseRow : DataRow<ExpenseRow> {
    static constexpr TableId kTable = TableId::expenses;
    static constexpr const char* kTypeName = "ExpenseRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    QString id;
    qint64 amount = 0;
    ExpenseCategory category{};
    OptText currency, note;
    DateTime spentAt;
    qint64 performedBy = 0;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, amount, category, currency, note, spentAt, performedBy)
};

// The schema does not limit isDefault to one row, so a reader must be ready for several defaults
// or none.
struct CardTemplateRow : DataRow<CardTemplateRow> {
    static constexpr TableId kTable = TableId::cardTemplates;
    static constexpr const char* kTypeName = "CardTemplateRow";
    OptDateTime createdAt, updatedAt, syncedAt;
    QString id, name, definition;
    OptText previewUrl;
    bool isDefault = false;
    QString scope;
    KORVANE_FIELDS(createdAt, updatedAt, syncedAt, id, name, definition, previewUrl, isDefault, scope)
};

// memberId is the primary key, so a member has at most one row here. The table has no bookkeeping
// columns, and its createdAt is required, unlike the optional one in the rows above.
struct PhotoUploadRow : DataRow<PhotoUploadRow> {
    static constexpr TableId kTable = TableId::photoUploads;
    static constexpr const char* kTypeName = "PhotoUploadRow";
    QString memberId;
    OptText localPath;
    qint64 attempts = 0;
    OptText lastError;
    DateTime createdAt;
    KORVANE_FIELDS(memberId, localPath, attempts, lastError, createdAt)
};

struct UserNotificationRow : DataRow<UserNotificationRow> {
    static constexpr TableId kTable = TableId::userNotifications;
    static constexpr const char* kTypeName = "UserNotificationRow";
    qint64 id = 0;
    QString type, title, body, data;
    OptDateTime readAt;
    DateTime createdAt;
    KORVANE_FIELDS(id, type, title, body, data, readAt, createdAt)
};

// deviceTime and createdAt are two separate required instants; the index on this table sorts by
// state and then by createdAt. payload has no default, so an insert has to supply it.
struct PendingOpRow : DataRow<PendingOpRow> {
    static constexpr TableId kTable = TableId::pendingOps;
    static constexpr const char* kTypeName = "PendingOpRow";
    QString opId, type, payload;
    DateTime deviceTime;
    qint64 performedBy = 0;
    DateTime createdAt;
    qint64 attempts = 0;
    OptText lastError;
    PendingOpState state{};
    KORVANE_FIELDS(opId, type, payload, deviceTime, performedBy, createdAt, attempts, lastError, state)
};

struct SyncStateRow : DataRow<SyncStateRow> {
    static constexpr TableId kTable = TableId::syncState;
    static constexpr const char* kTypeName = "SyncStateRow";
    QString key, value;
    KORVANE_FIELDS(key, value)
};

// A mismatch stops the build here and not at the first read. For example, MemberRow lists 24
// fields for the 3 bookkeeping columns and the 21 of its own. A new row type needs its own line
// here to be covered.
static_assert(fieldsMatchColumns<GymRow>);
static_assert(fieldsMatchColumns<UserRow>);
static_assert(fieldsMatchColumns<PlanRow>);
static_assert(fieldsMatchColumns<PlanPriceHistoryRow>);
static_assert(fieldsMatchColumns<MemberRow>);
static_assert(fieldsMatchColumns<SubscriptionRow>);
static_assert(fieldsMatchColumns<SubscriptionFreezeRow>);
static_assert(fieldsMatchColumns<PaymentRow>);
static_assert(fieldsMatchColumns<DailyEntryRow>);
static_assert(fieldsMatchColumns<CheckinRow>);
static_assert(fieldsMatchColumns<ExpenseRow>);
static_assert(fieldsMatchColumns<CardTemplateRow>);
static_assert(fieldsMatchColumns<PhotoUploadRow>);
static_assert(fieldsMatchColumns<UserNotificationRow>);
static_assert(fieldsMatchColumns<PendingOpRow>);
static_assert(fieldsMatchColumns<SyncStateRow>);

}  // namespace korvane::db
