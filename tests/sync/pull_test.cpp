// The pull half of a pass: paging by cursor, the mapping of every table, rows that
// pending operations protect, deletions, and pages that break the rules.
#include "support/impossible_dates.h"
#include "sync_fixture.h"

using namespace korvane;
using namespace korvane::test;
using db::SqlValue;

namespace {

// Checks what a pull writes to the local database and what it refuses. A test may seed rows with
// exec() and operations with addOps(); it sets the server's answers through servePages() or
// api.onPull, runs a pass with runSync(), and reads the tables and sync_state back. The pass
// pushes before it pulls, so api.onPush decides whether operations are still pending when the
// pulled rows arrive. runSync() throws on a bad page, where sync() would return a failed result.
// Loops over cases clear stored rows and the cursor, so that no case leans on the one before.
class SyncPull : public SyncFixture {
public:
    // Serves the given pages in order, the i-th for any cursor.
    void servePages(const QList<QJsonObject>& pages)
    {
        // The counter sits behind a shared_ptr because std::function may copy the lambda and the
        // lambda's call operator is const. Every copy then moves through the same list.
        auto served = std::make_shared<int>(0);
        api.onPull = [this, pages, served](const std::optional<QString>&) {
            // QList::value() gives an empty object past the end of the list. Without a meta that
            // is not a valid page, so one pull too many fails the pass instead of going unnoticed.
            const QJsonObject p = pages.value(*served);
            ++*served;
            return p;
        };
    }
    // Builds the envelope the engine reads: rows by table under data, paging facts under meta.
    // Without next the next_cursor key is left out altogether, not sent as null. By default
    // has_more is false, so the page ends the pass.
    QJsonObject page(const QJsonObject& data, const std::optional<QString>& next = {}, bool hasMore = false)
    {
        QJsonObject meta{{"server_time", api.timeText()}, {"has_more", hasMore}};
        if (next) meta.insert(QStringLiteral("next_cursor"), *next);
        return QJsonObject{{"data", data}, {"meta", meta}};
    }
    // Text that is not valid JSON raises no error here but gives an empty object, so a slip in a
    // row's text shows up later as missing fields.
    static QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
};

// The fixture's clock has to stand at this instant: expected rows use it for synced_at, and for
// the joined_at of a member sent without one.
const QString kNow = QStringLiteral("2026-03-01T10:00:00.000Z");

// Sends each row alone in a page and reads it back. Full rows show which column a field lands in,
// sparse or odd ones show the defaults.
TEST_F(SyncPull, EveryTableMapsItsFields)
{
    struct Case {
        // Used both as the key in the page's data and as the SQL table name, so the two must be
        // the same word.
        const char* table;
        const char* row;
        // Names its columns c0, c1 and so on, in the order of the values in expected.
        const char* check;
        // Cells as text: a boolean is 0 or 1, and an SQL null is the word NULL.
        QStringList expected;
    };
    // Unknown words fall back instead of failing: plan type weekly becomes membership, audience
    // kids becomes all, role guard becomes staff, payment method card becomes cash and gender x
    // becomes null. Fractions are cut, so id 12.9 is stored as 12. Times are turned to UTC: 09:00
    // at +02:00 is 07:00Z. Some fields land under another name: archived_at fills deleted_at, and
    // override fills override_reason. A field left out can have a default, such as is_active 1 for
    // a plan or performed_by 0 for a check-in.
    const QList<Case> cases{
        {"plans",
         R"({"id":12.9,"name":"Monthly","type":"daily","duration_days":30,"price":25000,"currency":"USD","is_active":false,
             "sort_order":2,"audience":"female","archived_at":"2026-02-01T00:00:00Z","updated_at":"2026-02-02T00:00:00Z"})",
         "SELECT id AS c0, name AS c1, type AS c2, duration_days AS c3, price AS c4, currency AS c5, is_active AS c6, "
         "sort_order AS c7, audience AS c8, deleted_at AS c9, updated_at AS c10, synced_at AS c11 FROM plans",
         {"12", "Monthly", "daily", "30", "25000", "USD", "0", "2", "female", "2026-02-01T00:00:00.000Z",
          "2026-02-02T00:00:00.000Z", kNow}},
        {"plans",
         R"({"id":5,"name":"Basic","type":"weekly","audience":"kids"})",
         "SELECT type AS c0, duration_days AS c1, price AS c2, is_active AS c3, audience AS c4, deleted_at AS c5 FROM plans",
         {"membership", "0", "0", "1", "all", "NULL"}},
        {"users",
         R"({"id":3,"name":"Lina","phone":"+963944000002","role":"owner","is_active":false})",
         "SELECT id AS c0, name AS c1, phone AS c2, role AS c3, is_active AS c4 FROM users",
         {"3", "Lina", "+963944000002", "owner", "0"}},
        {"users",
         R"({"id":4,"name":"Door","role":"guard"})",
         "SELECT phone AS c0, role AS c1, is_active AS c2 FROM users",
         {"", "staff", "1"}},
        {"members",
         R"({"id":"m1","membership_number":"1042","name":"Sara","phone":"+963944111111","birth_date":"1990-05-01",
             "gender":"f","photo_url":"https://x/p.jpg","notes":"n","joined_at":"2026-01-01T09:00:00+02:00",
             "card_status":"sent","card_sent_at":"2026-01-02T00:00:00Z","card_error":"e","source":"web",
             "photo_updated_at":"2026-01-03T00:00:00Z","activity":"inactive","deleted_at":null})",
         "SELECT membership_number AS c0, is_provisional_number AS c1, name AS c2, phone AS c3, birth_date AS c4, gender AS c5, "
         "photo_url AS c6, notes AS c7, joined_at AS c8, card_status AS c9, card_sent_at AS c10, card_error AS c11, "
         "source AS c12, photo_updated_at AS c13, activity AS c14, deleted_at AS c15 FROM members",
         {"1042", "0", "Sara", "+963944111111", "1990-05-01", "f", "https://x/p.jpg", "n", "2026-01-01T07:00:00.000Z",
          "sent", "2026-01-02T00:00:00.000Z", "e", "web", "2026-01-03T00:00:00.000Z", "inactive", "NULL"}},
        {"members",
         R"({"id":"m2","name":"Omar","gender":"x","source":null,"activity":null})",
         "SELECT membership_number AS c0, gender AS c1, joined_at AS c2, card_status AS c3, source AS c4, activity AS c5 FROM members",
         {"", "NULL", kNow, "none", "app", "active"}},
        {"subscriptions",
         R"({"id":"s1","member_id":"m1","plan_id":3,"price_paid":90,"list_price":100,"is_custom_price":true,"currency":null,
             "starts_at":"2026-03-01T00:00:00Z","ends_at":"2026-03-31T00:00:00Z","status":"frozen","frozen_days_total":4,
             "source":"web","performed_by":7})",
         "SELECT member_id AS c0, plan_id AS c1, price_paid AS c2, list_price AS c3, is_custom_price AS c4, currency AS c5, "
         "starts_at AS c6, ends_at AS c7, status AS c8, frozen_days_total AS c9, source AS c10, performed_by AS c11 FROM subscriptions",
         {"m1", "3", "90", "100", "1", "NULL", "2026-03-01T00:00:00.000Z", "2026-03-31T00:00:00.000Z", "frozen", "4",
          "web", "7"}},
        {"subscription_freezes",
         R"({"id":"f1","subscription_id":"s1","frozen_at":"2026-03-05T00:00:00Z","resumed_at":"2026-03-07T00:00:00Z",
             "days":null,"reason":"travel","performed_by":7})",
         "SELECT subscription_id AS c0, frozen_at AS c1, resumed_at AS c2, days AS c3, reason AS c4, performed_by AS c5 "
         "FROM subscription_freezes",
         {"s1", "2026-03-05T00:00:00.000Z", "2026-03-07T00:00:00.000Z", "NULL", "travel", "7"}},
        // A count past the signed 64-bit range is a value of the wrong kind: null, as for a text.
        {"subscription_freezes",
         R"({"id":"f2","subscription_id":"s1","frozen_at":"2026-03-05T00:00:00Z","days":1e300,"performed_by":7})",
         "SELECT days AS c0, performed_by AS c1 FROM subscription_freezes",
         {"NULL", "7"}},
        // The whole signed range stays (the last double below 2^63 and -2^63 itself).
        {"checkins",
         R"({"id":"c3","member_id":"m1","checked_in_at":"2026-03-01T08:00:00Z","performed_by":9223372036854774784})",
         "SELECT performed_by AS c0 FROM checkins",
         {"9223372036854774784"}},
        {"checkins",
         R"({"id":"c4","member_id":"m1","checked_in_at":"2026-03-01T08:00:00Z","performed_by":-9223372036854775808})",
         "SELECT performed_by AS c0 FROM checkins",
         {"-9223372036854775808"}},
        {"payments",
         R"({"id":"p1","member_id":"m1","subscription_id":"s1","amount":90,"method":"card","paid_at":"2026-03-01T00:00:00Z",
             "performed_by":7,"reverses_payment_id":"p0","reversal_reason":"wrong"})",
         "SELECT member_id AS c0, subscription_id AS c1, daily_entry_id AS c2, amount AS c3, method AS c4, paid_at AS c5, "
         "performed_by AS c6, reverses_payment_id AS c7, reversal_reason AS c8, source AS c9 FROM payments",
         {"m1", "s1", "NULL", "90", "cash", "2026-03-01T00:00:00.000Z", "7", "p0", "wrong", "app"}},
        {"daily_entries",
         R"({"id":"d1","plan_id":4,"amount":50,"currency":"SYP","entered_at":"2026-03-01T08:00:00Z","guest_name":"Guest",
             "guest_phone":"+963944000999","guest_gender":"q","performed_by":7})",
         "SELECT plan_id AS c0, amount AS c1, currency AS c2, entered_at AS c3, guest_name AS c4, guest_phone AS c5, "
         "guest_gender AS c6, performed_by AS c7 FROM daily_entries",
         {"4", "50", "SYP", "2026-03-01T08:00:00.000Z", "Guest", "+963944000999", "NULL", "7"}},
        {"checkins",
         R"({"id":"c1","member_id":"m1","subscription_id":"s1","checked_in_at":"2026-03-01T08:00:00Z","method":"qr",
             "result":"expired","override":"owner said so","performed_by":7})",
         "SELECT member_id AS c0, subscription_id AS c1, checked_in_at AS c2, method AS c3, result AS c4, "
         "override_reason AS c5, performed_by AS c6 FROM checkins",
         {"m1", "s1", "2026-03-01T08:00:00.000Z", "qr", "expired", "owner said so", "7"}},
        {"checkins",
         R"({"id":"c2","member_id":"m1","checked_in_at":"2026-03-01T08:00:00Z"})",
         "SELECT method AS c0, result AS c1, performed_by AS c2 FROM checkins",
         {"manual", "unknown", "0"}},
        {"expenses",
         R"({"id":"e1","amount":900,"category":"rent","note":"March","spent_at":"2026-03-01T00:00:00Z","performed_by":7})",
         "SELECT amount AS c0, category AS c1, note AS c2, spent_at AS c3, performed_by AS c4 FROM expenses",
         {"900", "rent", "March", "2026-03-01T00:00:00.000Z", "7"}},
        {"card_templates",
         R"({"id":42,"name":"Ticket","definition":{"a":1},"is_default":true})",
         "SELECT id AS c0, name AS c1, definition AS c2, preview_url AS c3, is_default AS c4, scope AS c5 FROM card_templates",
         {"42", "Ticket", R"({"a":1})", "NULL", "1", "global"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.row);
        // A table can come up in several cases and check has no WHERE, so an older row would add
        // its cells to the result.
        exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(c.table));
        exec(QStringLiteral("DELETE FROM sync_state WHERE key = 'pull_cursor'"));
        servePages({page(QJsonObject{{QString::fromLatin1(c.table), QJsonArray{obj(c.row)}}})});
        // A row may name a parent that is not stored: s1 belongs to m1, though members holds only
        // m2 by the time it is pulled.
        ASSERT_TRUE(await(engine->runSync()).ok);
        EXPECT_EQ(cells(QString::fromUtf8(c.check)), c.expected);
    }
}

// A server row that lacks some fields meets a local row that has them. phone is cleared to null,
// while source and activity keep import and inactive; their defaults, app and active, are for new
// rows.
TEST_F(SyncPull, AbsentFieldsClearOrKeepAsEachColumnSays)
{
    exec(
        QStringLiteral("INSERT INTO members (id, membership_number, name, phone, joined_at, source, activity) VALUES "
                       "('m1', '7', 'Old', '+963944000001', '2025-01-01T00:00:00.000Z', 'import', 'inactive')"));
    // The server sends archived_at for this plan as an explicit null, which brings the plan back
    // by clearing deleted_at.
    exec(
        QStringLiteral("INSERT INTO plans (id, name, type, duration_days, price, deleted_at) VALUES "
                       "(12, 'P', 'membership', 30, 1, '2026-01-01T00:00:00.000Z')"));
    servePages({page(
        QJsonObject{{"members", QJsonArray{obj(R"({"id":"m1","name":"New","joined_at":"2025-01-01T00:00:00Z"})")}},
                    {"plans", QJsonArray{obj(R"({"id":12,"name":"P","archived_at":null})")}}})});
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(cells(QStringLiteral("SELECT name AS c0, phone AS c1, source AS c2, activity AS c3 FROM members")),
              (QStringList{"New", "NULL", "import", "inactive"}));
    EXPECT_EQ(cells(QStringLiteral("SELECT deleted_at AS c0 FROM plans")), QStringList{"NULL"});
}

// Protection comes in three forms: member.update holds the whole row, daily_entry.create also
// holds the payment nested in it, and plan.delete holds only the deletion mark.
TEST_F(SyncPull, RowsOfPendingOperationsKeepTheirLocalVersion)
{
    exec(
        QStringLiteral("INSERT INTO members (id, membership_number, name, joined_at) VALUES "
                       "('m1', '7', 'Local', '2025-01-01T00:00:00.000Z')"));
    exec(QStringLiteral(
        "INSERT INTO payments (id, amount, paid_at, performed_by) VALUES ('p1', 5, '2025-01-01T00:00:00.000Z', 7)"));
    // Already marked deleted, with the plan.delete still unsent. The server knows nothing of it
    // and sends archived_at null, which must not bring the plan back.
    exec(
        QStringLiteral("INSERT INTO plans (id, name, type, duration_days, price, deleted_at) VALUES "
                       "(12, 'Old', 'membership', 30, 1, '2026-01-01T00:00:00.000Z')"));
    // The payment's id sits one level down in the payload. Looking only at the top id, d1, would
    // leave p1 open to being overwritten with 999.
    addOps({{QStringLiteral("member.update"), QStringLiteral(R"({"id":"m1","name":"Local"})")},
            {QStringLiteral("daily_entry.create"), QStringLiteral(R"({"id":"d1","payment":{"id":"p1"}})")},
            {QStringLiteral("plan.delete"), QStringLiteral(R"({"id":12})")}});
    // Keep the operations pending: the server answers none of them.
    api.onPush = [&](const QJsonObject&) {
        return QJsonObject{{"results", QJsonArray()}, {"server_time", api.timeText()}};
    };
    // m2 has no operation. It shows that protection goes row by row and that the rest of the table
    // is still written.
    servePages({page(
        QJsonObject{{"members", QJsonArray{obj(R"({"id":"m1","name":"Server","joined_at":"2025-01-01T00:00:00Z"})"),
                                           obj(R"({"id":"m2","name":"Other","joined_at":"2025-01-01T00:00:00Z"})")}},
                    {"payments", QJsonArray{obj(R"({"id":"p1","amount":999,"paid_at":"2025-01-01T00:00:00Z"})")}},
                    {"plans", QJsonArray{obj(R"({"id":12,"name":"Renamed","archived_at":null})")}}})});
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(cells(QStringLiteral("SELECT name AS c0 FROM members WHERE id = 'm1'")), QStringList{"Local"});
    EXPECT_EQ(cells(QStringLiteral("SELECT name AS c0 FROM members WHERE id = 'm2'")), QStringList{"Other"});
    EXPECT_EQ(cells(QStringLiteral("SELECT amount AS c0 FROM payments")), QStringList{"5"});
    // The two columns part ways: name takes the server's value, deleted_at keeps the local one.
    EXPECT_EQ(cells(QStringLiteral("SELECT name AS c0, deleted_at AS c1 FROM plans")),
              (QStringList{"Renamed", "2026-01-01T00:00:00.000Z"}));

    // Once pushed and answered, the next pull writes the server's row.
    api.onPush = {};
    servePages({page(QJsonObject{
        {"members", QJsonArray{obj(R"({"id":"m1","name":"Server","joined_at":"2025-01-01T00:00:00Z"})")}}})});
    // One pass is enough: its push settles the operations first, so nothing holds m1 any more when
    // the pull writes.
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(cells(QStringLiteral("SELECT name AS c0 FROM members WHERE id = 'm1'")), QStringList{"Server"});
}

TEST_F(SyncPull, DeletedEntriesRemoveWhatTheyName)
{
    exec(
        QStringLiteral("INSERT INTO members (id, membership_number, name, joined_at) VALUES "
                       "('m1', '1', 'A', '2025-01-01T00:00:00.000Z'), ('m2', '2', 'B', '2025-01-01T00:00:00.000Z')"));
    // Plan 13 is the control: it must survive both the entry for 12 and the one whose id is not a
    // number.
    exec(QStringLiteral(
        "INSERT INTO plans (id, name, type, duration_days, price) VALUES (12, 'P', 'membership', 30, 1), "
        "(13, 'Q', 'membership', 30, 1)"));
    exec(QStringLiteral("INSERT INTO users (id, name, phone, role) VALUES (3, 'U', '', 'staff')"));
    exec(
        QStringLiteral("INSERT INTO expenses (id, amount, category, spent_at, performed_by) VALUES "
                       "('e1', 1, 'rent', '2025-01-01T00:00:00.000Z', 7)"));
    // s1 names plan 12, which is deleted below, and has an entry of its own as well. The row stays
    // in spite of both.
    exec(
        QStringLiteral("INSERT INTO subscriptions (id, member_id, plan_id, price_paid, list_price, starts_at, ends_at, "
                       "status, performed_by) VALUES ('s1', 'm2', 12, 1, 1, '2025-01-01T00:00:00.000Z', "
                       "'2025-02-01T00:00:00.000Z', 'active', 7)"));
    // A pending operation does not protect a row from deletion.
    addOps({{QStringLiteral("member.update"), QStringLiteral(R"({"id":"m1"})")}});
    api.onPush = [&](const QJsonObject&) {
        return QJsonObject{{"results", QJsonArray()}, {"server_time", api.timeText()}};
    };
    // Plans have integer ids, so the text "12" is read as the number 12, while users get a plain
    // 3. "twelve" cannot be read that way: the entry is passed over and the pass still succeeds.
    servePages({page(QJsonObject{
        {"deleted",
         QJsonArray{obj(R"({"id":"m1","table":"members"})"), obj(R"({"id":"12","table":"plans"})"),
                    obj(R"({"id":"twelve","table":"plans"})"), obj(R"({"id":3,"table":"users"})"),
                    obj(R"({"id":"e1","table":"expenses"})"), obj(R"({"id":"s1","table":"subscriptions"})")}}})});
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(cells(QStringLiteral("SELECT group_concat(id) AS c0 FROM members")), QStringList{"m2"});
    EXPECT_EQ(cells(QStringLiteral("SELECT group_concat(id) AS c0 FROM plans")), QStringList{"13"});
    EXPECT_EQ(count(QStringLiteral("users")), 0);
    EXPECT_EQ(count(QStringLiteral("expenses")), 0);
    // An entry for subscriptions removes nothing, and it does not fail the pass either.
    EXPECT_EQ(count(QStringLiteral("subscriptions")), 1);
}

// Each pull asks with the cursor of the page before it: none, then c1, then c2, and c3 stays
// stored for later. The third page ends the loop because has_more is false, even though it carries
// a cursor.
TEST_F(SyncPull, PagesFollowTheCursorAndStoreItWithEachPage)
{
    servePages(
        {page(QJsonObject{{"members", QJsonArray{obj(R"({"id":"m1","name":"A"})")}}}, QStringLiteral("c1"), true),
         page(QJsonObject{{"members", QJsonArray{obj(R"({"id":"m2","name":"B"})")}}}, QStringLiteral("c2"), true),
         page(QJsonObject(), QStringLiteral("c3"))});
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(api.pullCursors,
              (QList<std::optional<QString>>{std::nullopt, QStringLiteral("c1"), QStringLiteral("c2")}));
    // The limit of 500 goes out with every page, not just the first. It is recorded as the text of
    // the query, hence strings.
    EXPECT_EQ(api.pullLimits, (QList<QString>{"500", "500", "500"}));
    EXPECT_EQ(state(QStringLiteral("pull_cursor")), QStringLiteral("c3"));
    EXPECT_EQ(count(QStringLiteral("members")), 2);

    // The next pass starts from the stored cursor.
    servePages({page(QJsonObject())});
    // Drops the three cursors recorded above, so that the check sees this pass alone.
    api.pullCursors.clear();
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(api.pullCursors, (QList<std::optional<QString>>{QStringLiteral("c3")}));
}

// A page is stored together with its cursor or not at all. The good first page stays with c1 and
// the second leaves nothing, so a later pass would ask again from c1.
TEST_F(SyncPull, APageThatBreaksTheRulesRollsBackAndTheCursorStays)
{
    struct Case {
        const char* name;
        QJsonObject badData;
    };
    // A member needs a name, plan_id must be a number and checked_in_at must parse. performed_by
    // may be left out of a check-in and is then 0, but a value that is sent has to fit:
    // 9223372036854775808 is one past the signed 64-bit maximum. The days of a freeze differ, as
    // that column can be null and takes null for a number too large.
    const QList<Case> cases{
        {"required field missing", QJsonObject{{"members", QJsonArray{obj(R"({"id":"m3"})")}}}},
        {"wrong kind", QJsonObject{{"subscriptions", QJsonArray{obj(R"({"id":"s1","member_id":"m1","plan_id":"three",
            "starts_at":"2026-01-01T00:00:00Z","ends_at":"2026-02-01T00:00:00Z"})")}}}},
        {"date that does not parse", QJsonObject{{"checkins", QJsonArray{obj(R"({"id":"c1","member_id":"m1",
            "checked_in_at":"yesterday"})")}}}},
        {"number at 2^63", QJsonObject{{"checkins", QJsonArray{obj(R"({"id":"c1","member_id":"m1",
            "checked_in_at":"2026-03-01T08:00:00Z","performed_by":9223372036854775808})")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An m1 left from the case before would satisfy the count of 1 below even if this case
        // stored nothing.
        exec(QStringLiteral("DELETE FROM members"));
        exec(QStringLiteral("DELETE FROM sync_state WHERE key = 'pull_cursor'"));
        QJsonObject bad = c.badData;
        // A good user row travels in the same page as the bad one. It must vanish too, whichever
        // of the two tables is written first.
        bad.insert(QStringLiteral("users"), QJsonArray{obj(R"({"id":9,"name":"Ghost"})")});
        servePages(
            {page(QJsonObject{{"members", QJsonArray{obj(R"({"id":"m1","name":"A"})")}}}, QStringLiteral("c1"), true),
             page(bad, QStringLiteral("c2"), true)});
        EXPECT_ANY_THROW(await(engine->runSync()));
        EXPECT_EQ(state(QStringLiteral("pull_cursor")), QStringLiteral("c1"));
        EXPECT_EQ(count(QStringLiteral("members")), 1);
        EXPECT_EQ(count(QStringLiteral("users")), 0);
        // last_sync_at stands for a whole pass, so one good page out of two does not set it.
        EXPECT_FALSE(state(QStringLiteral("last_sync_at")).has_value());
    }
}

// has_more promises another page, but without next_cursor the engine could only ask for the same
// one again. One pull is served, then the pass fails.
TEST_F(SyncPull, MoreWithoutACursorEndsThePassInsteadOfLooping)
{
    int served = 0;
    api.onPull = [&](const std::optional<QString>&) {
        ++served;
        return page(QJsonObject(), std::nullopt, true);
    };
    EXPECT_THROW(await(engine->runSync()), sync::SyncProtocolError);
    EXPECT_EQ(served, 1);
}

// Sends each date and time pair as the spent_at of an expense. Where real is false the page must
// fail; rolling over into a neighbouring day would store a time the server never sent.
TEST_F(SyncPull, AnImpossibleDateOrTimeFailsThePage)
{
    using Case = korvane::test::DateTimeCase;
    const auto& cases = korvane::test::kDateTimeCases;
    for (const Case& c : cases) {
        // The two-argument arg() fills both places in one go, so the text put in for %1 is not
        // searched for %2.
        const QString sent = QStringLiteral("%1T%2Z").arg(QLatin1StringView(c.date), QLatin1StringView(c.time));
        SCOPED_TRACE(sent.toStdString());
        exec(QStringLiteral("DELETE FROM expenses"));
        exec(QStringLiteral("DELETE FROM sync_state WHERE key = 'pull_cursor'"));
        QJsonObject row = obj(R"({"id":"e1","amount":900,"category":"rent","performed_by":7})");
        row.insert(QStringLiteral("spent_at"), sent);
        servePages({page(QJsonObject{{QStringLiteral("expenses"), QJsonArray{row}}})});
        if (!c.real) {
            EXPECT_THROW(await(engine->runSync()), sync::SyncProtocolError);
            // The row must not be stored with a corrected or empty time either.
            EXPECT_EQ(count(QStringLiteral("expenses")), 0);
            continue;
        }
        ASSERT_TRUE(await(engine->runSync()).ok);
        // The text sent has no fraction, but the stored form carries three digits: 08:00:00Z would
        // read back as 08:00:00.000Z.
        EXPECT_EQ(cells(QStringLiteral("SELECT spent_at AS c0 FROM expenses")),
                  QStringList{QStringLiteral("%1T%2.000Z").arg(QLatin1StringView(c.date), QLatin1StringView(c.time))});
    }
}

// Pulled instants keep the microseconds the server has: the desk's own rows come back as
// it wrote them, and a sold subscription keeps its exact length.
TEST_F(SyncPull, InstantsKeepTheirMicroseconds)
{
    // starts_at and ends_at share the fraction .832641, so cutting either to milliseconds would
    // show and could change the length of 30 days. paid_at lies 5 microseconds before the new
    // year, where rounding to milliseconds would move it into 2027. checked_in_at has eight
    // digits: .99999951 is cut to .999999, since rounding up would also reach the next year.
    servePages({page(QJsonObject{
        {"subscriptions",
         QJsonArray{obj(R"({"id":"s1","member_id":"m1","plan_id":3,"price_paid":90,"list_price":90,
             "starts_at":"2026-03-01T08:00:05.832641Z","ends_at":"2026-03-31T08:00:05.832641Z","status":"active"})")}},
        {"payments", QJsonArray{obj(R"({"id":"p1","amount":90,"paid_at":"2026-12-31T23:59:59.999995Z"})")}},
        {"checkins",
         QJsonArray{obj(R"({"id":"c1","member_id":"m1","checked_in_at":"2026-12-31T23:59:59.99999951Z"})")}}})});
    ASSERT_TRUE(await(engine->runSync()).ok);
    // Each table holds one row, so this join without a condition gives a single row of four cells.
    // Fractions finer than a millisecond are stored with six digits.
    EXPECT_EQ(cells(QStringLiteral("SELECT s.starts_at AS c0, s.ends_at AS c1, p.paid_at AS c2, c.checked_in_at AS c3 "
                                   "FROM subscriptions s, payments p, checkins c")),
              (QStringList{"2026-03-01T08:00:05.832641Z", "2026-03-31T08:00:05.832641Z",
                           "2026-12-31T23:59:59.999995Z", "2026-12-31T23:59:59.999999Z"}));
}

// The two answers fail in different places: first numbers stand where member objects belong, then
// a sound member row comes with a meta that has no server_time.
TEST_F(SyncPull, AnUnreadablePageStoresNothing)
{
    api.onPull = [&](const std::optional<QString>&) {
        return QJsonObject{{"data", QJsonObject{{"members", QJsonArray{1, 2}}}},
                           {"meta", QJsonObject{{"server_time", api.timeText()}}}};
    };
    EXPECT_ANY_THROW(await(engine->runSync()));
    api.onPull = [&](const std::optional<QString>&) {
        return QJsonObject{{"data", QJsonObject{{"members", QJsonArray{obj(R"({"id":"m1","name":"A"})")}}}},
                           {"meta", QJsonObject()}};
    };
    EXPECT_ANY_THROW(await(engine->runSync()));
    // The second answer held an m1 that could be stored, so a count of 0 shows that a bad meta
    // refuses the rows as well.
    EXPECT_EQ(count(QStringLiteral("members")), 0);
    // The first answer did carry a server_time, yet no clock offset may be kept from a page that
    // was refused.
    EXPECT_FALSE(state(QStringLiteral("server_time_offset_ms")).has_value());
}

}  // namespace
