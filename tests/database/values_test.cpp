// Rows, value sets and table objects as values: reading result rows, the JSON and text
// forms, column maps, the integrity check's messages, equality and hashing.
#include "app/database/app_database.h"

#include "raw_sqlite.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTimeZone>

#include <concepts>
#include <functional>

using namespace korvane::db;
using korvane::test::ScopedTimeZone;

namespace {

// 2024-03-05T07:08:09.010Z
qint64 baseMicros()
{
    // QDateTime counts in milliseconds, so the factor 1000 turns the result into microseconds:
    // 1709622489010 ms becomes 1709622489010000. Giving Qt::UTC keeps the number the same whatever
    // zone the machine, or a test that sets its own zone, is in.
    return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 10), Qt::UTC).toMSecsSinceEpoch() * 1000;
}
DateTime base()
{
    // This is the same instant as the joined_at text in memberCells(), built from a number instead
    // of parsed. Tests can therefore compare a parsed cell with base(). It is a UTC value, and
    // that matters because equality tells UTC values from local ones.
    return DateTime::fromMicrosUtc(baseMicros());
}

// Builds a result row without running a query. Cells keep the order given, and a label may occur
// twice, as it can in a join, because nothing here merges or sorts them.
ResultRow resultRow(const QList<std::pair<QString, SqlValue>>& cells)
{
    // Labels and values are two parallel lists, and position n in one belongs to position n in the
    // other. Both must grow together in the loop below, or each later value would be read under
    // the wrong label.
    auto labels = std::make_shared<QStringList>();
    QList<SqlValue> values;
    for (const auto& [label, value] : cells) {
        *labels << label;
        values << value;
    }
    return ResultRow(labels, values);
}

SqlValue text(const char* s)
{
    return QString::fromUtf8(s);
}

// The NOT NULL columns of members, under an optional label prefix.
QList<std::pair<QString, SqlValue>> memberCells(const QString& prefix = {})
{
    // The prefix is put in front as it stands, with no point added, so a caller passes "members."
    // to get "members.id". Nullable columns such as phone and gender have no cell at all. Tests
    // rely on that to see how a missing label is read, and add such cells through with().
    return {{prefix + QStringLiteral("id"), text("m-1")},
            {prefix + QStringLiteral("membership_number"), text("A-7")},
            {prefix + QStringLiteral("is_provisional_number"), qint64(0)},
            {prefix + QStringLiteral("name"), text("Sara")},
            {prefix + QStringLiteral("joined_at"), text("2024-03-05T07:08:09.010Z")},
            {prefix + QStringLiteral("card_status"), text("none")},
            {prefix + QStringLiteral("source"), text("app")},
            {prefix + QStringLiteral("activity"), text("active")}};
}

// Returns a changed copy, since the cells come in by value. A label that is already there has its
// value replaced in place, so with(memberCells(), "name", v) still has eight cells. A label that
// is not there is appended, so the same call with "gender" gives nine.
QList<std::pair<QString, SqlValue>> with(QList<std::pair<QString, SqlValue>> cells, const QString& label, SqlValue v)
{
    for (auto& [l, value] : cells) {
        if (l == label) {
            value = std::move(v);
            // Leaving at the first match is needed as well as quick: v has been moved from, and
            // going on would reach the append below and add the label a second time with a
            // moved-from value.
            return cells;
        }
    }
    cells.append({label, std::move(v)});
    return cells;
}

// Turns a thrown DbError into a value, so that a table of cases can compare kind, message and
// argument. Any other exception type is not caught here and goes on to the test framework.
DbError errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e;
    }
    // Reached when f returned normally. The message "no failure" marks that outcome, and the
    // integrity test compares against this exact text to see that a check passed, so the two must
    // be changed together.
    return DbError(DbError::Kind::State, QStringLiteral("no failure"));
}

// The two reasons a field can be refused: kMissing is for a required column that is absent,
// kNotNullable for a column that is present but holds NULL. Expected messages are put together
// from these texts, so they must match the integrity check's wording to the letter.
const QString kMissing = QStringLiteral("This value was required, but isn't present");
const QString kNotNullable =
    QStringLiteral("This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");

}  // namespace

// ---- reading result rows ----

TEST(DbReadRow, ReadsTheLabelsOfItsTableWithOrWithoutPrefix)
{
    // The table object gets no database. Reading works on the labels and values handed in, so
    // these tests need no open connection.
    const MembersTable members(nullptr);
    // A missing nullable label reads as NULL.
    const MemberRow plain = members.readRow(resultRow(memberCells()));
    EXPECT_EQ(plain.id, QStringLiteral("m-1"));
    EXPECT_EQ(plain.phone, std::nullopt);
    EXPECT_EQ(plain.gender, std::nullopt);
    EXPECT_FALSE(plain.isProvisionalNumber);
    EXPECT_EQ(plain.joinedAt, base());

    // With a prefix, unprefixed labels of a join are ignored.
    auto joined = memberCells(QStringLiteral("members."));
    // The decoys sit on both sides of the real cells: a plain "id" comes first and a plain "phone"
    // comes last. A lookup that dropped the prefix, or took the first or last label with a
    // matching ending, would return "other" or "+000" for one of them.
    joined.prepend({QStringLiteral("id"), text("other")});
    joined.append({QStringLiteral("members.phone"), text("+963933333333")});
    joined.append({QStringLiteral("phone"), text("+000")});
    const MemberRow prefixed = members.readRow(resultRow(joined), QStringLiteral("members"));
    EXPECT_EQ(prefixed.id, QStringLiteral("m-1"));
    EXPECT_EQ(prefixed.phone, QStringLiteral("+963933333333"));

    // An empty prefix still means labels that begin with the point.
    const MemberRow dotted = members.readRow(resultRow(memberCells(QStringLiteral("."))), QString());
    EXPECT_EQ(dotted.name, QStringLiteral("Sara"));
    // Leaving the prefix out and passing QString() are different requests. With QString() the
    // reader looks for ".id", which these plain labels do not have, so the first NOT NULL column
    // already fails as a null value.
    EXPECT_EQ(errorOf([&] { members.readRow(resultRow(memberCells()), QString()); }).kind(), DbError::Kind::NullValue);
}

// Columns are read in order and the first one that cannot be read ends the reading. In the first
// case both name and card_status are bad, and the error is NullValue because name comes earlier.
// With the columns read in another order, it would be InvalidArgument for "lost".
TEST(DbReadRow, TheFirstFailingColumnDecides)
{
    const MembersTable members(nullptr);
    struct Case {
        const char* what;
        QList<std::pair<QString, SqlValue>> cells;
        DbError::Kind kind;
        QString argument;
    };
    // Each case starts from a readable row and spoils one cell or, in the first case, two.
    // memberCells().mid(1) drops the id cell, which shows that a missing label and a NULL cell
    // give the same error for a NOT NULL column. The gender and card_status cases show that enum
    // names must match exactly: "M" and "none " are refused with neither case folding nor
    // trimming.
    const QList<Case> cases{
        {"name NULL before a bad card_status",
         with(with(memberCells(), QStringLiteral("name"), SqlValue{}), QStringLiteral("card_status"), text("lost")),
         DbError::Kind::NullValue,
         {}},
        {"a missing NOT NULL label", memberCells().mid(1), DbError::Kind::NullValue, {}},
        {"a bad card_status", with(memberCells(), QStringLiteral("card_status"), text("lost")),
         DbError::Kind::InvalidArgument, QStringLiteral("lost")},
        {"gender x", with(memberCells(), QStringLiteral("gender"), text("x")), DbError::Kind::InvalidArgument,
         QStringLiteral("x")},
        {"gender M", with(memberCells(), QStringLiteral("gender"), text("M")), DbError::Kind::InvalidArgument,
         QStringLiteral("M")},
        {"card_status with a space", with(memberCells(), QStringLiteral("card_status"), text("none ")),
         DbError::Kind::InvalidArgument, QStringLiteral("none ")},
        {"a date that does not parse",
         with(memberCells(), QStringLiteral("joined_at"), text("yesterday")),
         DbError::Kind::Format,
         {}},
    };
    for (const Case& c : cases) {
        const DbError e = errorOf([&] { members.readRow(resultRow(c.cells)); });
        EXPECT_EQ(e.kind(), c.kind) << c.what;
        // Message and argument are compared for enum failures alone. The other cases leave
        // argument empty because it is not looked at, so the empty value is not a statement about
        // those errors.
        if (c.kind == DbError::Kind::InvalidArgument) {
            EXPECT_EQ(e.message(), QStringLiteral("No enum value with that name")) << c.what;
            EXPECT_EQ(e.argument(), c.argument) << c.what;
        }
    }
}

TEST(DbReadRow, EnumsBooleansAndNullableEnums)
{
    const MembersTable members(nullptr);
    // The NULL case here has a gender cell that holds NULL, unlike the earlier test, where the
    // label is missing altogether. Both must give an empty optional, not an error.
    struct GenderCase {
        SqlValue cell;
        std::optional<Gender> want;
    };
    for (const GenderCase& c :
         {GenderCase{SqlValue{}, std::nullopt}, GenderCase{text("m"), Gender::m}, GenderCase{text("f"), Gender::f}}) {
        EXPECT_EQ(members.readRow(resultRow(with(memberCells(), QStringLiteral("gender"), c.cell))).gender, c.want);
    }
    // Only 0 reads as false.
    for (const auto& [cell, want] : QList<std::pair<qint64, bool>>{{0, false}, {1, true}, {2, true}, {-1, true}}) {
        EXPECT_EQ(members.readRow(resultRow(with(memberCells(), QStringLiteral("is_provisional_number"), cell)))
                      .isProvisionalNumber,
                  want)
            << cell;
    }

    const GymsTable gyms(nullptr);
    // Makes a complete gym row in which only the status differs between calls. The nullable
    // columns phone, city and logo URL and the three timestamps are left out and read as NULL, so
    // a failure can come from nothing but the status text.
    auto gymCells = [](const char* status) {
        return resultRow({{QStringLiteral("id"), qint64(1)},
                          {QStringLiteral("name"), text("G")},
                          {QStringLiteral("slug"), text("g")},
                          {QStringLiteral("country"), text("SY")},
                          {QStringLiteral("timezone"), text("Asia/Damascus")},
                          {QStringLiteral("currency"), text("SYP")},
                          {QStringLiteral("locale"), text("ar")},
                          {QStringLiteral("settings"), text("{}")},
                          {QStringLiteral("whatsapp"), text("{}")},
                          {QStringLiteral("status"), text(status)}});
    };
    EXPECT_EQ(gyms.readRow(gymCells("active")).status, GymStatus::active);
    EXPECT_EQ(gyms.readRow(gymCells("archived")).status, GymStatus::archived);
    // The capital letter is the whole point of this case: "active" was accepted just above, so the
    // refusal shows that the status is matched case-sensitively. The argument hands back the text
    // as it was stored.
    const DbError e = errorOf([&] { gyms.readRow(gymCells("Active")); });
    EXPECT_EQ(e.kind(), DbError::Kind::InvalidArgument);
    EXPECT_EQ(e.message(), QStringLiteral("No enum value with that name"));
    EXPECT_EQ(e.argument(), QStringLiteral("Active"));
}

// ---- JSON and text forms ----

TEST(DbRowForms, JsonKeepsFieldOrderAndWritesInstantsAsMilliseconds)
{
    // POSIX zone strings count westwards, so "AST-3" means three hours ahead of UTC. The zone is
    // fixed because updated_at below carries the offset +03:00 and is expected in local time. It
    // has to be set before the row is read.
    ScopedTimeZone tz("AST-3");
    const UsersTable users(nullptr);
    const UserRow user =
        users.readRow(resultRow({{QStringLiteral("created_at"), text("1970-01-01T00:00:01.000Z")},
                                 {QStringLiteral("updated_at"), text("1970-01-01T03:00:01.000 +03:00")},
                                 {QStringLiteral("id"), qint64(3)},
                                 {QStringLiteral("name"), text("Ali")},
                                 {QStringLiteral("phone"), text("+963922222222")},
                                 {QStringLiteral("role"), text("staff")},
                                 {QStringLiteral("is_active"), qint64(1)}}));
    // created_at and updated_at name the same instant: 03:00:01 at +03:00 is 00:00:01 UTC, so both
    // come out as 1000 milliseconds. JSON therefore loses the difference between UTC and local
    // time. Columns without a cell, syncedAt and deletedAt, are still written, as null. The
    // comparison includes the order of the entries.
    const OrderedJson want{{QStringLiteral("createdAt"), QJsonValue(1000)},
                           {QStringLiteral("updatedAt"), QJsonValue(1000)},
                           {QStringLiteral("syncedAt"), QJsonValue()},
                           {QStringLiteral("id"), QJsonValue(3)},
                           {QStringLiteral("name"), QJsonValue(QStringLiteral("Ali"))},
                           {QStringLiteral("phone"), QJsonValue(QStringLiteral("+963922222222"))},
                           {QStringLiteral("role"), QJsonValue(QStringLiteral("staff"))},
                           {QStringLiteral("isActive"), QJsonValue(true)},
                           {QStringLiteral("deletedAt"), QJsonValue()}};
    EXPECT_EQ(user.toJson(), want);
    // Unlike JSON, the text form keeps the difference between the two instants: the UTC one ends
    // in Z, the local one shows 03:00:01.000 without a mark. Enums also differ, with
    // "UserRole.staff" here and plain "staff" in JSON.
    EXPECT_EQ(user.toString(), QStringLiteral("UserRow(createdAt: 1970-01-01 00:00:01.000Z, updatedAt: 1970-01-01 "
                                              "03:00:01.000, syncedAt: null, id: 3, name: Ali, phone: +963922222222, "
                                              "role: UserRole.staff, isActive: true, deletedAt: null)"));

    const PhotoUploadsTable uploads(nullptr);
    const PhotoUploadRow upload =
        uploads.readRow(resultRow({{QStringLiteral("member_id"), text("m-1")},
                                   {QStringLiteral("attempts"), qint64(2)},
                                   {QStringLiteral("created_at"), text("2024-03-05T07:08:09.010Z")}}));
    // Only the keys are collected, since their order is what is being checked. localPath and
    // lastError have no cell in the row, yet they must appear at their own places and not be
    // skipped or moved to the end.
    QStringList keys;
    for (const auto& [k, v] : upload.toJson()) {
        keys << k;
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("memberId"), QStringLiteral("localPath"), QStringLiteral("attempts"),
                                 QStringLiteral("lastError"), QStringLiteral("createdAt")}));
}

TEST(DbRowForms, TextFormsOfGymAndSyncStateRows)
{
    const GymsTable gyms(nullptr);
    // synced_at has six fraction digits, so the expected text shows .010250, while instants with
    // whole milliseconds are written with three digits, as .010. The name contains a comma and a
    // closing bracket to show that the text form does not escape values, so it cannot be parsed
    // back reliably.
    const GymRow gym = gyms.readRow(resultRow({{QStringLiteral("synced_at"), text("2024-03-05T07:08:09.010250Z")},
                                               {QStringLiteral("id"), qint64(7)},
                                               {QStringLiteral("name"), text("Iron, Gym)")},
                                               {QStringLiteral("slug"), text("iron")},
                                               {QStringLiteral("country"), text("SY")},
                                               {QStringLiteral("timezone"), text("Asia/Damascus")},
                                               {QStringLiteral("currency"), text("SYP")},
                                               {QStringLiteral("locale"), text("ar")},
                                               {QStringLiteral("settings"), text("{\"digits\":\"eastern\"}")},
                                               {QStringLiteral("whatsapp"), text("{}")},
                                               {QStringLiteral("status"), text("active")}}));
    EXPECT_EQ(
        gym.toString(),
        QStringLiteral("GymRow(createdAt: null, updatedAt: null, syncedAt: 2024-03-05 07:08:09.010250Z, id: 7, "
                       "name: Iron, Gym), slug: iron, phone: null, country: SY, city: null, timezone: "
                       "Asia/Damascus, currency: SYP, locale: ar, logoUrl: null, settings: {\"digits\":\"eastern\"}, "
                       "whatsapp: {}, status: GymStatus.active)"));
    const OrderedJson json = gym.toJson();
    // The size is asserted before the indexing below, because a shorter list would make json[13]
    // to json[15] read out of range. These are the last three of the sixteen fields, counted from
    // zero.
    ASSERT_EQ(json.size(), 16);
    // settings and whatsapp hold JSON as text, and they stay strings in the output. They are not
    // parsed into nested objects, so the quotes inside them are part of the value.
    EXPECT_EQ(json[13],
              (std::pair{QStringLiteral("settings"), QJsonValue(QStringLiteral("{\"digits\":\"eastern\"}"))}));
    EXPECT_EQ(json[14], (std::pair{QStringLiteral("whatsapp"), QJsonValue(QStringLiteral("{}"))}));
    EXPECT_EQ(json[15], (std::pair{QStringLiteral("status"), QJsonValue(QStringLiteral("active"))}));

    const SyncStateTable state(nullptr);
    EXPECT_EQ(
        state.readRow(resultRow({{QStringLiteral("key"), text("pull_cursor")}, {QStringLiteral("value"), text("42")}}))
            .toString(),
        QStringLiteral("SyncStateRow(key: pull_cursor, value: 42)"));
}

// ---- value sets ----

TEST(DbValueSets, TextFormsNameEveryMemberRowidLast)
{
    struct Case {
        QString actual;
        QString want;
    };
    MembersCompanion gymless;
    // Value.absent() means that a member was never set, and Value(null) that it was set to none.
    // The gym case shows both: phone is passed as std::nullopt through the optional last argument
    // of insert() and prints as Value(null), while city is untouched and prints as absent. The
    // notification and gym forms end without a rowid member, the other three have one.
    const QList<Case> cases{
        {SyncStateCompanion::insert(QStringLiteral("device_id"), QStringLiteral("x")).toString(),
         QStringLiteral("SyncStateCompanion(key: Value(device_id), value: Value(x), rowid: Value.absent())")},
        {PhotoUploadsCompanion{}.toString(),
         QStringLiteral(
             "PhotoUploadsCompanion(memberId: Value.absent(), localPath: Value.absent(), attempts: "
             "Value.absent(), lastError: Value.absent(), createdAt: Value.absent(), rowid: Value.absent())")},
        {UserNotificationsCompanion{}.toString(),
         QStringLiteral("UserNotificationsCompanion(id: Value.absent(), type: Value.absent(), title: Value.absent(), "
                        "body: Value.absent(), data: Value.absent(), readAt: Value.absent(), createdAt: "
                        "Value.absent())")},
        {GymsCompanion::insert(QStringLiteral("G"), QStringLiteral("g"), QStringLiteral("SY"), QStringLiteral("UTC"),
                               QStringLiteral("SYP"), QStringLiteral("ar"), GymStatus::active,
                               GymsCompanion{.phone = std::nullopt})
             .toString(),
         QStringLiteral("GymsCompanion(createdAt: Value.absent(), updatedAt: Value.absent(), syncedAt: Value.absent(), "
                        "id: Value.absent(), name: Value(G), slug: Value(g), phone: Value(null), country: Value(SY), "
                        "city: Value.absent(), timezone: Value(UTC), currency: Value(SYP), locale: Value(ar), logoUrl: "
                        "Value.absent(), settings: Value.absent(), whatsapp: Value.absent(), status: "
                        "Value(GymStatus.active))")},
        {PendingOpsCompanion{.deviceTime = base(), .attempts = 2, .state = PendingOpState::rejected}.toString(),
         QStringLiteral("PendingOpsCompanion(opId: Value.absent(), type: Value.absent(), payload: Value.absent(), "
                        "deviceTime: Value(2024-03-05 07:08:09.010Z), performedBy: Value.absent(), createdAt: "
                        "Value.absent(), attempts: Value(2), lastError: Value.absent(), state: "
                        "Value(PendingOpState.rejected), rowid: Value.absent())")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.want);
    }
}

// The column map is what a value set would write: SQL column names with database values. Absent
// members have no entry, while a member set to none has an entry holding NULL. Confusing the two
// would make an update clear columns that it was never asked to touch.
TEST(DbValueSets, ColumnMapsHoldThePresentMembersInColumnOrder)
{
    using Map = ColumnMap;
    struct Case {
        const char* what;
        Map actual;
        Map want;
    };
    // In the map an instant is text with a T between date and time, the form that the row reader
    // also accepts. The toString() form of the same instant has a space there.
    const QString stamp = QStringLiteral("2024-03-05T07:08:09.010Z");
    // The outbox case gives only the arguments that insert() requires, so attempts, last_error and
    // state have no entry in the map. Numbers are stated as qint64 and booleans as qint64 1 or 0,
    // because the comparison is between database values and not between C++ member types.
    const QList<Case> cases{
        {"outbox insert",
         PendingOpsCompanion::insert(QStringLiteral("o-1"), QStringLiteral("checkin.create"),
                                     QStringLiteral("{\"id\":\"c-1\"}"), base(), 3, base())
             .columnMap(),
         {{QStringLiteral("op_id"), QStringLiteral("o-1")},
          {QStringLiteral("type"), QStringLiteral("checkin.create")},
          {QStringLiteral("payload"), QStringLiteral("{\"id\":\"c-1\"}")},
          {QStringLiteral("device_time"), stamp},
          {QStringLiteral("performed_by"), qint64(3)},
          {QStringLiteral("created_at"), stamp}}},
        {"nothing present", MembersCompanion{}.columnMap(), {}},
        {"phone present as none",
         MembersCompanion{.phone = std::nullopt}.columnMap(),
         {{QStringLiteral("phone"), SqlValue{}}}},
        {"gender present as none",
         MembersCompanion{.name = QStringLiteral("Sara"), .gender = std::nullopt, .deletedAt = base()}.columnMap(),
         {{QStringLiteral("name"), QStringLiteral("Sara")},
          {QStringLiteral("gender"), SqlValue{}},
          {QStringLiteral("deleted_at"), stamp}}},
        {"enum by value name, booleans as 1 and 0",
         MembersCompanion{.isProvisionalNumber = true, .gender = Gender::f, .cardStatus = CardStatus::skipped}
             .columnMap(),
         {{QStringLiteral("is_provisional_number"), qint64(1)},
          {QStringLiteral("gender"), QStringLiteral("f")},
          {QStringLiteral("card_status"), QStringLiteral("skipped")}}},
        {"false",
         PlansCompanion{.isActive = false, .audience = PlanAudience::male}.columnMap(),
         {{QStringLiteral("is_active"), qint64(0)}, {QStringLiteral("audience"), QStringLiteral("male")}}},
        {"gym status",
         GymsCompanion{.status = GymStatus::active}.columnMap(),
         {{QStringLiteral("status"), QStringLiteral("active")}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.want) << c.what;
    }
}

// Two value sets are equal when the same members are present with equal contents, however they
// were built. Equal sets must also hash alike, or they could not serve as keys in a QHash.
TEST(DbValueSets, EqualWhenTheSamePresentMembersHoldEqualValues)
{
    const MembersCompanion byInsert =
        MembersCompanion::insert(QStringLiteral("m-1"), QStringLiteral("A-7"), QStringLiteral("Sara"), base(),
                                 MembersCompanion{.phone = QStringLiteral("+963933333333")});
    // Designated initialisers must follow the order in which the members are declared. Reordering
    // the members of MembersCompanion therefore stops lists like this one from compiling.
    const MembersCompanion byMembers{.id = QStringLiteral("m-1"),
                                     .membershipNumber = QStringLiteral("A-7"),
                                     .name = QStringLiteral("Sara"),
                                     .phone = QStringLiteral("+963933333333"),
                                     .joinedAt = base()};
    EXPECT_TRUE(byInsert == byMembers);
    EXPECT_EQ(qHash(byInsert), qHash(byMembers));

    // The phone is present and none in the first set and absent in the second. They must differ,
    // since one writes NULL to the column and the other leaves it alone.
    const MembersCompanion noneGiven{.phone = std::nullopt};
    const MembersCompanion nothing{};
    EXPECT_FALSE(noneGiven == nothing);
    EXPECT_FALSE(MembersCompanion{.name = QStringLiteral("a")} == MembersCompanion{.name = QStringLiteral("b")});
    // Both sets hold the single text "a", but under different members, so comparing contents
    // without regard to their place would wrongly call them equal.
    EXPECT_FALSE(MembersCompanion{.name = QStringLiteral("a")} == MembersCompanion{.notes = QStringLiteral("a")});
    // The same instant once as UTC and once as local time is another value.
    EXPECT_FALSE(MembersCompanion{.joinedAt = base()}
                 == MembersCompanion{.joinedAt = DateTime::fromMicrosWithOffset(baseMicros(), 3 * 3600)});

    // These are checked while compiling: if one of these pairs became comparable, for instance
    // through a new implicit conversion, the build would stop instead of a test failing.
    static_assert(!std::equality_comparable_with<PaymentRow, PaymentsCompanion>);
    static_assert(!std::equality_comparable_with<GymRow, UserRow>);
    static_assert(!std::equality_comparable_with<MembersCompanion, PaymentsCompanion>);
}

TEST(DbRows, EqualFieldByFieldAndHashAlike)
{
    ScopedTimeZone tz("AST-3");
    const MembersTable members(nullptr);
    const MemberRow a = members.readRow(resultRow(memberCells()));
    const MemberRow b = members.readRow(resultRow(memberCells()));
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The same instant, read as local time.
    const MemberRow local = members.readRow(
        resultRow(with(memberCells(), QStringLiteral("joined_at"), text("2024-03-05T10:08:09.010 +03:00"))));
    // 10:08:09.010 at +03:00 is 07:08:09.010 UTC, so the microseconds agree. The rows still
    // differ, because an instant's equality also includes whether it is UTC or local. Code that
    // wants to know whether two times coincide has to compare micros().
    EXPECT_EQ(local.joinedAt.micros(), a.joinedAt.micros());
    EXPECT_FALSE(local == a);
    // An empty phone text is a value and not NULL, so this row differs from a, whose phone is
    // nullopt.
    EXPECT_FALSE(members.readRow(resultRow(with(memberCells(), QStringLiteral("phone"), text("")))) == a);
    EXPECT_FALSE(members.readRow(resultRow(with(memberCells(), QStringLiteral("name"), text("sara")))) == a);
}

// ---- the integrity check ----

TEST(DbIntegrityCheck, MessagesNameTheValueSetAndEveryFailingField)
{
    const UsersTable users(nullptr);
    const MembersTable members(nullptr);
    const PendingOpsTable outbox(nullptr);
    const CheckinsTable checkins(nullptr);
    const SubscriptionsTable subscriptions(nullptr);
    const GymsTable gyms(nullptr);
    const PlansTable plans(nullptr);

    // One integrity check and the message expected from it. The check is a stored function because
    // it may throw. It runs in the loop at the end of the test, and the tables captured by
    // reference are still alive there.
    struct Case {
        const char* what;
        std::function<void()> check;
        QString message;  // empty: the check passes
    };
    // Builds the fixed opening of a refusal around the value set's own text form. One line for
    // each failing field follows, made of a bullet, the member name as in C++ (joinedAt, not
    // joined_at), the reason and a line break. A change to a companion's toString() therefore
    // changes these messages too.
    auto head = [](const char* valueSet) {
        return QStringLiteral("Sorry, ") + QString::fromUtf8(valueSet)
               + QStringLiteral(" cannot be used for that because: \n");
    };
    const QList<Case> cases{
        {"user without phone",
         [&] { users.checkIntegrity(UsersCompanion{.name = QStringLiteral("Ali"), .role = UserRole::staff}, true); },
         head("UsersCompanion(createdAt: Value.absent(), updatedAt: Value.absent(), syncedAt: Value.absent(), id: "
              "Value.absent(), name: Value(Ali), phone: Value.absent(), role: Value(UserRole.staff), isActive: "
              "Value.absent(), deletedAt: Value.absent())")
             + QStringLiteral("• phone: ") + kMissing + u'\n'},
        {"member without name and joinedAt",
         [&] {
             // Two required members are missing and both are reported, in column order, so the
             // check does not stop at the first failure as reading a row does. Other absent
             // members, such as source and activity, bring no line.
             members.checkIntegrity(
                 MembersCompanion{.id = QStringLiteral("m1"), .membershipNumber = QStringLiteral("7")}, true);
         },
         head("MembersCompanion(createdAt: Value.absent(), updatedAt: Value.absent(), syncedAt: Value.absent(), id: "
              "Value(m1), membershipNumber: Value(7), isProvisionalNumber: Value.absent(), name: Value.absent(), "
              "phone: Value.absent(), birthDate: Value.absent(), gender: Value.absent(), photoUrl: Value.absent(), "
              "photoLocalPath: Value.absent(), notes: Value.absent(), joinedAt: Value.absent(), cardStatus: "
              "Value.absent(), cardSentAt: Value.absent(), cardError: Value.absent(), source: Value.absent(), "
              "photoUpdatedAt: Value.absent(), photoCachedPath: Value.absent(), activity: Value.absent(), needsFix: "
              "Value.absent(), duplicateOfId: Value.absent(), deletedAt: Value.absent(), rowid: Value.absent())")
             + QStringLiteral("• name: ") + kMissing + u'\n' + QStringLiteral("• joinedAt: ") + kMissing + u'\n'},
        {"outbox operation without type and payload",
         [&] {
             outbox.checkIntegrity(
                 PendingOpsCompanion{
                     .opId = QStringLiteral("o1"), .deviceTime = base(), .performedBy = 3, .createdAt = base()},
                 true);
         },
         head("PendingOpsCompanion(opId: Value(o1), type: Value.absent(), payload: Value.absent(), deviceTime: "
              "Value(2024-03-05 07:08:09.010Z), performedBy: Value(3), createdAt: Value(2024-03-05 07:08:09.010Z), "
              "attempts: Value.absent(), lastError: Value.absent(), state: Value.absent(), rowid: Value.absent())")
             + QStringLiteral("• type: ") + kMissing + u'\n' + QStringLiteral("• payload: ") + kMissing + u'\n'},
        {"check-in without memberId",
         [&] {
             checkins.checkIntegrity(CheckinsCompanion{.id = QStringLiteral("c1"),
                                                       .checkedInAt = base(),
                                                       .method = CheckinMethod::qr,
                                                       .result = CheckinResult::allowed,
                                                       .performedBy = 3},
                                     true);
         },
         head("CheckinsCompanion(createdAt: Value.absent(), updatedAt: Value.absent(), syncedAt: Value.absent(), id: "
              "Value(c1), memberId: Value.absent(), subscriptionId: Value.absent(), checkedInAt: Value(2024-03-05 "
              "07:08:09.010Z), method: Value(CheckinMethod.qr), result: Value(CheckinResult.allowed), "
              "overrideReason: Value.absent(), performedBy: Value(3), rowid: Value.absent())")
             + QStringLiteral("• memberId: ") + kMissing + u'\n'},
        // Enum columns are left to the database's NOT NULL constraint.
        {"subscription without status",
         [&] {
             // Everything but the status that this check asks for is given, so an empty message is
             // expected. The gap is not reported at this stage.
             subscriptions.checkIntegrity(SubscriptionsCompanion{.id = QStringLiteral("s1"),
                                                                 .memberId = QStringLiteral("m1"),
                                                                 .planId = 1,
                                                                 .pricePaid = 10,
                                                                 .listPrice = 10,
                                                                 .startsAt = base(),
                                                                 .endsAt = base(),
                                                                 .performedBy = 3},
                                          true);
         },
         {}},
        {"check-in without method and result",
         [&] {
             checkins.checkIntegrity(CheckinsCompanion{.id = QStringLiteral("c1"),
                                                       .memberId = QStringLiteral("m1"),
                                                       .checkedInAt = base(),
                                                       .performedBy = 3},
                                     true);
         },
         {}},
        // An integer key is the row id: an insert may leave it out.
        {"gym without id",
         [&] {
             // insert() has no parameter for the id, so this set never carries one. It must pass
             // all the same, or no gym could be inserted through that function without naming an
             // id.
             gyms.checkIntegrity(GymsCompanion::insert(QStringLiteral("G"), QStringLiteral("g"), QStringLiteral("SY"),
                                                       QStringLiteral("UTC"), QStringLiteral("SYP"),
                                                       QStringLiteral("ar"), GymStatus::active),
                                 true);
         },
         {}},
        {"plan update of one column", [&] { plans.checkIntegrity(PlansCompanion{.price = 5}, false); }, {}},
        {"plan insert without type",
         [&] {
             plans.checkIntegrity(PlansCompanion{.name = QStringLiteral("P"), .durationDays = 30, .price = 5}, true);
         },
         {}},
    };
    for (const Case& c : cases) {
        const DbError e = errorOf(c.check);
        // An empty expected message means that the check must not throw, and errorOf() then
        // returns its "no failure" error. Comparing that message, and not just the kind, makes an
        // unexpected refusal print its full text.
        if (c.message.isEmpty()) {
            EXPECT_EQ(e.message(), QStringLiteral("no failure")) << c.what;
        } else {
            EXPECT_EQ(e.kind(), DbError::Kind::InvalidData) << c.what;
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

namespace {
// A NULL for a NOT NULL column cannot be built through the typed members, so the check
// of the column map is reached directly.
struct MembersProbe : MembersTable {
    using MembersTable::MembersTable;
    using TableObject::checkColumns;
};
}  // namespace

TEST(DbIntegrityCheck, NullForANotNullColumnIsRefusedOnInsertAndUpdate)
{
    const MembersProbe probe(nullptr);
    // phone is nullable and name is not, so only the second NULL may be reported. phone is put
    // first although its column comes after name, and the expected lines below follow the order of
    // the columns.
    const ColumnMap nullName{{QStringLiteral("phone"), SqlValue{}}, {QStringLiteral("name"), SqlValue{}}};
    // An update judges only the columns in the map, so it reports name alone. An insert also asks
    // for required columns that are absent, which adds id, membershipNumber and joinedAt around
    // it. A NULL in name is refused both ways, with the kNotNullable text.
    for (bool inserting : {false, true}) {
        const DbError e =
            errorOf([&] { probe.checkColumns(nullName, inserting, QStringLiteral("MembersCompanion(...)")); });
        // The third argument of checkColumns is quoted in the message as given, which is why the
        // literal "(...)" shows up here in place of a full list of members.
        QString want = QStringLiteral("Sorry, MembersCompanion(...) cannot be used for that because: \n");
        if (inserting) {
            want += QStringLiteral("• id: ") + kMissing + u'\n' + QStringLiteral("• membershipNumber: ") + kMissing
                    + u'\n' + QStringLiteral("• name: ") + kNotNullable + u'\n' + QStringLiteral("• joinedAt: ")
                    + kMissing + u'\n';
        } else {
            want += QStringLiteral("• name: ") + kNotNullable + u'\n';
        }
        EXPECT_EQ(e.message(), want) << inserting;
    }
}

// ---- table objects ----

TEST(DbTableObjects, EqualWhenSameTableNameAndDatabase)
{
    // A table takes its database as a bare pointer, and equality looks at which one it is. Two
    // local ints give two different addresses, which is enough for that.
    int databaseA = 0;
    int databaseB = 0;
    const PendingOpsTable outbox(&databaseA);
    const PendingOpsTable again(&databaseA);
    // aliased() returns a new table object and leaves outbox as it was. The checks below confirm
    // this, since outbox still goes by pending_ops afterwards.
    const PendingOpsTable excluded = outbox.aliased(QStringLiteral("excluded"));
    const PendingOpsTable otherDb(&databaseB);

    EXPECT_TRUE(outbox == again);
    EXPECT_EQ(qHash(outbox), qHash(again));
    EXPECT_FALSE(outbox == excluded);
    EXPECT_TRUE(excluded == outbox.aliased(QStringLiteral("excluded")));
    EXPECT_EQ(qHash(excluded), qHash(outbox.aliased(QStringLiteral("excluded"))));
    EXPECT_FALSE(outbox == otherDb);
    // An alias equal to another table's name is still another table.
    const TableObject& members = MembersTable(&databaseA);
    // Both sides go by "members" on the same database, so comparing effective names alone would
    // call them equal. The underlying table has to count as well. The temporary bound to the
    // reference members lives as long as that reference does.
    EXPECT_FALSE(members == PendingOpsTable(&databaseA).aliased(QStringLiteral("members")));

    // An alias changes only the effective name. The SQL name, the primary key and the columns
    // remain those of the real table. The nine columns are the declared ones, without the rowid
    // member that the companion has in addition.
    EXPECT_EQ(excluded.sqlName(), QStringLiteral("pending_ops"));
    EXPECT_EQ(excluded.effectiveName(), QStringLiteral("excluded"));
    EXPECT_EQ(outbox.effectiveName(), QStringLiteral("pending_ops"));
    EXPECT_EQ(excluded.primaryKey(), QStringList{QStringLiteral("op_id")});
    EXPECT_EQ(excluded.columns().size(), 9);
    // Columns are looked up by member name, "deletedAt", and the result carries the SQL name,
    // "deleted_at". The pointer is asserted first because the next line dereferences what the same
    // lookup returns.
    ASSERT_NE(MembersTable(&databaseA).column(u"deletedAt"), nullptr);
    EXPECT_STREQ(MembersTable(&databaseA).column(u"deletedAt")->name, "deleted_at");
}
