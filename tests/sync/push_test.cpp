// The push half of a pass against an in-process server that records every request.
#include "sync_fixture.h"

using namespace korvane;
using namespace korvane::test;
using db::SqlValue;

namespace {

class SyncPush : public SyncFixture {};

// The counts are picked around the batch limit: 450 must split into 200, 200 and 50, exactly 200
// must give one request with no empty follow-up, and 0 must send no push at all. In each case the
// pull still follows.
TEST_F(SyncPush, BatchesOfTwoHundredOldestFirstThenPull)
{
    struct Case {
        int pending;
        QList<int> batches;
    };
    for (const Case& c : {Case{450, {200, 200, 50}}, Case{200, {200}}, Case{0, {}}}) {
        SCOPED_TRACE(c.pending);
        // The cases share one database and one fake server. Without clearing both logs, the sizes
        // 200, 200, 50 of the first case would still head the list in the second.
        exec(QStringLiteral("DELETE FROM pending_ops"));
        api.pushBodies.clear();
        api.pullCursors.clear();
        const QStringList ids = addMemberCreates(c.pending);

        const sync::SyncResult r = await(engine->runSync());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(api.batchSizes(), c.batches);
        if (!c.batches.isEmpty()) {
            // addMemberCreates returns the ids in the order it recorded them, one second apart, so
            // for 450 operations the first request must carry exactly the 200 oldest.
            EXPECT_EQ(api.pushedOpIds(0), ids.mid(0, c.batches[0]));  // created_at order
            EXPECT_EQ(api.pushBodies[0].value(QLatin1String("device_id")).toString(), QStringLiteral("desk-1"));
            // The device clock and the fake server's clock both stand at 10:00:00 here, so this
            // text holds for sent_at and, further down, for last_sync_at.
            EXPECT_EQ(api.pushBodies[0].value(QLatin1String("sent_at")).toString(),
                      QStringLiteral("2026-03-01T10:00:00.000Z"));
        }
        EXPECT_EQ(count(QStringLiteral("pending_ops")), 0);
        // The fake's default page says has_more is false, so a pass asks for one page. A second
        // entry would mean that the pull ran after each batch instead of once at the end.
        EXPECT_EQ(api.pullCursors.size(), 1);
        EXPECT_EQ(state(QStringLiteral("last_sync_at")), QStringLiteral("2026-03-01T10:00:00.000Z"));
    }
}

TEST_F(SyncPush, RejectedStaysRejectedAndIsNeverSentAgain)
{
    // Two operations, so the answer can mix a rejection with an acceptance and show that one does
    // not drag the other along.
    const QStringList ids = addMemberCreates(2);
    api.onPush = [&](const QJsonObject& body) {
        QJsonObject data = api.appliedAll(body);
        QJsonArray results = data.value(QLatin1String("results")).toArray();
        // appliedAll answers in the order of the request, so index 0 is the oldest operation,
        // ids[0]. The replacement carries no reason, which makes last_error fall back to the plain
        // text "rejected".
        results[0] = QJsonObject{{"op_id", ids[0]}, {"status", "rejected"}};
        data.insert(QStringLiteral("results"), results);
        return data;
    };
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(
        cells(QStringLiteral("SELECT state AS c0, attempts AS c1, last_error AS c2 FROM pending_ops WHERE op_id = ?"),
              {SqlValue(ids[0])}),
        (QStringList{"rejected", "1", "rejected"}));
    // The accepted operation has left the outbox, while the rejected one stays as a record with
    // attempts raised from 0 to 1.
    EXPECT_EQ(count(QStringLiteral("pending_ops")), 1);

    // The log still holds the request of the first pass; it has to be empty for the next check to
    // speak about the second pass alone.
    api.pushBodies.clear();
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_TRUE(api.pushBodies.isEmpty());
}

TEST_F(SyncPush, DuplicateMemberMarksTheLocalMember)
{
    // needs_fix takes the reported field, or "name" when the answer gives none, and
    // duplicate_of_id takes existing_member_id, or stays NULL. Both depend on the reason being
    // "duplicate": with "invalid_phone" the member is left unmarked even though a field is named.
    struct Case {
        QJsonObject result;
        QStringList expected;  // needs_fix, duplicate_of_id
    };
    const QList<Case> cases{
        {QJsonObject{{"reason", "duplicate"}, {"field", "phone"}, {"existing_member_id", "m-old"}}, {"phone", "m-old"}},
        {QJsonObject{{"reason", "duplicate"}, {"existing_member_id", "m-old"}}, {"name", "m-old"}},
        {QJsonObject{{"reason", "duplicate"}}, {"name", "NULL"}},
        {QJsonObject{{"reason", "invalid_phone"}, {"field", "phone"}}, {"NULL", "NULL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.result).toJson().toStdString());
        // A rejected operation stays in the outbox and its marks stay on m1, so both are rebuilt
        // for each case. Otherwise the last case would find the marks of an earlier one where it
        // expects NULL.
        exec(QStringLiteral("DELETE FROM pending_ops"));
        exec(QStringLiteral("DELETE FROM members"));
        exec(
            QStringLiteral("INSERT INTO members (id, membership_number, name, joined_at) VALUES ('m1', 'P-1', 'Sara', "
                           "'2026-03-01T08:00:00.000Z')"));
        // The server's answer names only the op_id, so the way from the answer back to member m1
        // has to go through the stored operation.
        const QStringList ids =
            addOps({{QStringLiteral("member.create"), QStringLiteral(R"({"id":"m1","name":"Sara"})")}});
        api.onPush = [&](const QJsonObject&) {
            QJsonObject r = c.result;
            r.insert(QStringLiteral("op_id"), ids[0]);
            r.insert(QStringLiteral("status"), QStringLiteral("rejected"));
            return QJsonObject{{"results", QJsonArray{r}}, {"server_time", api.timeText()}};
        };
        ASSERT_TRUE(await(engine->runSync()).ok);
        EXPECT_EQ(cells(QStringLiteral("SELECT needs_fix AS c0, duplicate_of_id AS c1 FROM members WHERE id = 'm1'")),
                  c.expected);
        // Unlike a bare rejection, one with a reason stores that reason. value(0) gives an empty
        // string if the row is gone, so the check fails instead of reading past the end.
        EXPECT_EQ(cells(QStringLiteral("SELECT last_error AS c0 FROM pending_ops")).value(0),
                  c.result.value(QLatin1String("reason")).toString());
    }
}

// The local rows that the accepted operations of every type write back to.
void addLocalRows(SyncFixture& f)
{
    // Each statement is awaited before the next one runs. Parents go in first: subscription s1
    // names member m1, and freeze f1 names s1.
    auto run = [&f](const char* sql) {
        const QSet<QString> none;
        await(f.database->customUpdate(QString::fromUtf8(sql), {}, none));
    };
    const char* t = "'2026-03-01T08:00:00.000Z'";
    Q_UNUSED(t);
    // Both members start as provisional, so a 0 read later can only come from the pass.
    run("INSERT INTO members (id, membership_number, is_provisional_number, name, joined_at) VALUES "
        "('m1', 'P-7', 1, 'Sara', '2026-03-01T08:00:00.000Z'), ('m2', 'P-8', 1, 'Omar', '2026-03-01T08:00:00.000Z')");
    run("INSERT INTO subscriptions (id, member_id, plan_id, price_paid, list_price, starts_at, ends_at, status, performed_by) "
        "VALUES ('s1', 'm1', 3, 100, 100, '2026-03-01T08:00:00.000Z', '2026-03-31T08:00:00.000Z', 'active', 7)");
    // The payments are tied to their operations by the payloads, not by these rows: p1 is named by
    // the subscription, p2 by the daily entry, and p3 is the reversal of p1 with the amount
    // negated.
    run("INSERT INTO payments (id, amount, paid_at, performed_by) VALUES "
        "('p1', 100, '2026-03-01T08:00:00.000Z', 7), ('p2', 50, '2026-03-01T08:00:00.000Z', 7), "
        "('p3', -100, '2026-03-01T08:00:00.000Z', 7)");
    run("INSERT INTO daily_entries (id, plan_id, amount, entered_at, performed_by) VALUES "
        "('d1', 4, 50, '2026-03-01T08:00:00.000Z', 7)");
    run("INSERT INTO checkins (id, member_id, checked_in_at, method, result, performed_by) VALUES "
        "('c1', 'm1', '2026-03-01T08:00:00.000Z', 'qr', 'allowed', 7), "
        "('c2', 'm1', '2026-03-01T08:00:00.000Z', 'qr', 'allowed', 7)");
    run("INSERT INTO expenses (id, amount, category, spent_at, performed_by) VALUES "
        "('e1', 900, 'rent', '2026-03-01T08:00:00.000Z', 7), ('e2', 100, 'other', '2026-03-01T08:00:00.000Z', 7)");
    run("INSERT INTO subscription_freezes (id, subscription_id, frozen_at, performed_by) VALUES "
        "('f1', 's1', '2026-03-01T08:00:00.000Z', 7)");
}

TEST_F(SyncPush, AcceptedOperationsWriteTheServerEchoIntoTheirRows)
{
    // The rows are inserted once for the whole table of cases. That works because each check reads
    // rows that no other case checks; a new case needs its own row or a reset.
    addLocalRows(*this);
    // payload names the local rows, adjusted is what the server sends back, and check selects its
    // columns as c0, c1 and so on, because cells() looks them up by those names.
    struct Case {
        QString type, payload, adjusted, check;
        QStringList expected;
    };
    // With both clocks at 10:00:00, a row written back during the pass must carry this text in
    // synced_at.
    const QString sync = QStringLiteral("2026-03-01T10:00:00.000Z");
    // Echoed dates are stored as UTC text with milliseconds: midnight of 2 March at +03:00 becomes
    // 21:00 on 1 March. A value missing from the echo keeps what the row had, so p2 stays at
    // 08:00, yet p2 is still stamped with synced_at because its operation was accepted.
    const QList<Case> cases{
        {"member.create",
         R"({"id":"m1"})",
         R"({"membership_number":"1042"})",
         "SELECT membership_number AS c0, is_provisional_number AS c1, synced_at AS c2 FROM members WHERE id = 'm1'",
         {"1042", "0", sync}},
        // No number in the answer: the number stays, it is no longer provisional.
        {"member.update",
         R"({"id":"m2"})",
         R"({})",
         "SELECT membership_number AS c0, is_provisional_number AS c1 FROM members WHERE id = 'm2'",
         {"P-8", "0"}},
        {"subscription.create",
         R"({"id":"s1","payment":{"id":"p1"}})",
         R"({"starts_at":"2026-03-02T00:00:00+03:00","ends_at":"2026-04-01T00:00:00Z","payment":{"paid_at":"2026-03-01T09:30:00Z"}})",
         "SELECT s.starts_at AS c0, s.ends_at AS c1, s.synced_at AS c2, p.paid_at AS c3, p.synced_at AS c4 "
         "FROM subscriptions s, payments p WHERE s.id = 's1' AND p.id = 'p1'",
         {"2026-03-01T21:00:00.000Z", "2026-04-01T00:00:00.000Z", sync, "2026-03-01T09:30:00.000Z", sync}},
        {"daily_entry.create",
         R"({"id":"d1","payment":{"id":"p2"}})",
         R"({"entered_at":"2026-03-01T09:00:00Z"})",
         "SELECT d.entered_at AS c0, p.paid_at AS c1, p.synced_at AS c2 FROM daily_entries d, payments p "
         "WHERE d.id = 'd1' AND p.id = 'p2'",
         {"2026-03-01T09:00:00.000Z", "2026-03-01T08:00:00.000Z", sync}},
        {"checkin.create",
         R"({"id":"c1"})",
         R"({"checked_in_at":"2026-03-01T08:00:05Z"})",
         "SELECT checked_in_at AS c0, synced_at AS c1 FROM checkins WHERE id = 'c1'",
         {"2026-03-01T08:00:05.000Z", sync}},
        // A date that is not text keeps the local value; the row is still stamped.
        {"checkin.create",
         R"({"id":"c2"})",
         R"({"checked_in_at":1700000000})",
         "SELECT checked_in_at AS c0, synced_at AS c1 FROM checkins WHERE id = 'c2'",
         {"2026-03-01T08:00:00.000Z", sync}},
        {"expense.update",
         R"({"id":"e1"})",
         R"({"spent_at":"2026-02-28T12:00:00Z"})",
         "SELECT spent_at AS c0, synced_at AS c1 FROM expenses WHERE id = 'e1'",
         {"2026-02-28T12:00:00.000Z", sync}},
        {"expense.delete", R"({"id":"e2"})", R"({})", "SELECT COUNT(*) AS c0 FROM expenses WHERE id = 'e2'", {"0"}},
        {"subscription.freeze",
         R"({"id":"f1","subscription_id":"s1"})",
         R"({"frozen_at":"2026-03-01T11:00:00Z"})",
         "SELECT frozen_at AS c0, synced_at AS c1 FROM subscription_freezes WHERE id = 'f1'",
         {"2026-03-01T11:00:00.000Z", sync}},
        {"payment.reverse",
         R"({"id":"p3","payment_id":"p1"})",
         R"({})",
         "SELECT synced_at AS c0 FROM payments WHERE id = 'p3'",
         {sync}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " " + c.payload.toStdString());
        // The previous case left the outbox empty, so this operation is the whole batch and one
        // result answers all of it.
        const QStringList ids = addOps({{c.type, c.payload}});
        const QJsonObject adjusted = QJsonDocument::fromJson(c.adjusted.toUtf8()).object();
        // The callback refers to ids and adjusted of this iteration, so it has to be set again
        // before each pass; the one left from the previous round would point at destroyed objects.
        api.onPush = [&](const QJsonObject&) {
            return QJsonObject{
                {"results", QJsonArray{QJsonObject{{"op_id", ids[0]}, {"status", "applied"}, {"adjusted", adjusted}}}},
                {"server_time", api.timeText()}};
        };
        ASSERT_TRUE(await(engine->runSync()).ok);
        EXPECT_EQ(cells(c.check), c.expected);
        // An accepted operation is removed from the outbox even when the echo was empty or one of
        // its dates was not text.
        EXPECT_EQ(count(QStringLiteral("pending_ops")), 0);
    }
}

// The desk writes microseconds; the server's echo of them must come back unchanged, and
// digits beyond the microsecond are cut, never rounded into the next second.
TEST_F(SyncPush, EchoedInstantsKeepTheirMicroseconds)
{
    addLocalRows(*this);
    // The stored fraction has three digits when the value is whole milliseconds and six otherwise:
    // .5 becomes .500, while .000250 keeps all six. The seventh 9 in .9999999 is cut to .999999;
    // rounding would give midnight of 1 January 2027. 02:59:59 at +03:00 is 23:59:59 UTC on the
    // day before.
    const struct {
        const char* sent;
        const char* stored;
    } cases[] = {
        {"2026-03-01T08:00:05.832641Z", "2026-03-01T08:00:05.832641Z"},
        {"2026-12-31T23:59:59.999995Z", "2026-12-31T23:59:59.999995Z"},
        {"2026-12-31T23:59:59.9999999Z", "2026-12-31T23:59:59.999999Z"},
        {"2026-03-02T02:59:59.000250+03:00", "2026-03-01T23:59:59.000250Z"},
        {"2026-03-01T08:00:05.5Z", "2026-03-01T08:00:05.500Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // Two operations cover the four date columns: the sale writes starts_at, ends_at and the
        // payment's paid_at, the check-in writes checked_in_at. The rows are reused without a
        // reset, as each case stores a different instant and a stale value would show.
        const QStringList ids = addOps({{"subscription.create", R"({"id":"s1","payment":{"id":"p1"}})"},
                                        {"checkin.create", R"({"id":"c1"})"}});
        const QString sent = QString::fromLatin1(c.sent);
        api.onPush = [&](const QJsonObject&) {
            const QJsonObject sale{{"starts_at", sent}, {"ends_at", sent}, {"payment", QJsonObject{{"paid_at", sent}}}};
            return QJsonObject{
                {"results", QJsonArray{QJsonObject{{"op_id", ids[0]}, {"status", "applied"}, {"adjusted", sale}},
                                       QJsonObject{{"op_id", ids[1]},
                                                   {"status", "applied"},
                                                   {"adjusted", QJsonObject{{"checked_in_at", sent}}}}}},
                {"server_time", api.timeText()}};
        };
        ASSERT_TRUE(await(engine->runSync()).ok);
        const QString stored = QString::fromLatin1(c.stored);
        // The tables are not joined to one another; each is pinned to one row by id, so the query
        // yields a single row with all four dates.
        EXPECT_EQ(cells("SELECT s.starts_at AS c0, s.ends_at AS c1, p.paid_at AS c2, c.checked_in_at AS c3 "
                        "FROM subscriptions s, payments p, checkins c WHERE s.id = 's1' AND p.id = 'p1' "
                        "AND c.id = 'c1'"),
                  (QStringList{stored, stored, stored, stored}));
    }
}

// One answer holds four situations: ids[0] is a duplicate, ids[1] gets no result, ids[2] is
// applied, and one result names an operation that was not sent. None of them may disturb the
// others or fail the pass.
TEST_F(SyncPush, DuplicateIsAppliedUnknownIdsIgnoredUnansweredStayPending)
{
    exec(
        QStringLiteral("INSERT INTO members (id, membership_number, is_provisional_number, name, joined_at) VALUES "
                       "('m0', 'P-1', 1, 'A', '2026-03-01T08:00:00.000Z')"));
    // Only m0 has a local row, so the result for ids[2] also shows that an accepted operation
    // leaves the outbox when there is no member to write to.
    const QStringList ids = addMemberCreates(3);  // m0, m1, m2
    api.onPush = [&](const QJsonObject&) {
        return QJsonObject{{"results", QJsonArray{QJsonObject{{"op_id", ids[0]},
                                                              {"status", "duplicate"},
                                                              {"adjusted", QJsonObject{{"membership_number", "77"}}}},
                                                  QJsonObject{{"op_id", "not-in-batch"}, {"status", "applied"}},
                                                  QJsonObject{{"op_id", ids[2]}, {"status", "applied"}}}},
                           {"server_time", api.timeText()}};
    };
    ASSERT_TRUE(await(engine->runSync()).ok);
    // A duplicate means the server already holds the operation, so its echo is written just as for
    // an applied one: P-1 becomes 77 and is no longer provisional.
    EXPECT_EQ(cells(QStringLiteral(
                  "SELECT membership_number AS c0, is_provisional_number AS c1 FROM members WHERE id = 'm0'")),
              (QStringList{"77", "0"}));
    // An operation left without a result does not count as tried: attempts stays 0, whereas a
    // rejection raises it to 1.
    EXPECT_EQ(cells(QStringLiteral("SELECT op_id AS c0, state AS c1, attempts AS c2 FROM pending_ops")),
              (QStringList{ids[1], "pending", "0"}));

    // An empty function brings back the fake's default of applying everything. With the log
    // cleared, request 0 is the first one of the second pass.
    api.onPush = {};
    api.pushBodies.clear();
    ASSERT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(api.pushedOpIds(0), QStringList{ids[1]});
}

TEST_F(SyncPush, ServerClockOffsetAfterEachBatch)
{
    // Without a pending operation no push would be sent, and there would be no push answer to take
    // the server's time from.
    addMemberCreates(1);
    // The offset is server time minus device time: 10:01:30 against 10:00:00 gives 90000 ms. A
    // positive value means that the server is ahead.
    api.serverTime = deviceNow.addSecs(90);
    // Read the offset as the push left it: fail the pull so the pass stops there.
    api.onPull = [](const std::optional<QString>&) -> QJsonObject {
        throw server::ApiException(server::ApiErrorCode::network);
    };
    EXPECT_EQ(await(engine->runSync()), sync::SyncResult::failed(server::ApiErrorCode::network));
    EXPECT_EQ(state(QStringLiteral("server_time_offset_ms")), QStringLiteral("90000"));

    // A pulled page 1.52 s behind.
    api.onPull = [&](const std::optional<QString>&) {
        // emptyPage() still reports the server as 90 s ahead. Inserting under the existing key
        // "meta" replaces that object, so has_more has to be given again along with the new time.
        QJsonObject page = api.emptyPage();
        page.insert(
            QStringLiteral("meta"),
            QJsonObject{{"has_more", false}, {"server_time", deviceNow.addMSecs(-1520).toString(Qt::ISODateWithMs)}});
        return page;
    };
    EXPECT_TRUE(await(engine->runSync()).ok);
    // The first pass already sent the one operation, so here the pull alone moves the offset from
    // 90000 to -1520. The negative sign means that the server is behind.
    EXPECT_EQ(state(QStringLiteral("server_time_offset_ms")), QStringLiteral("-1520"));
}

// Faults of the server: after each, the outbox is intact and a later pass converges.
TEST_F(SyncPush, ServerErrorMidPassKeepsEarlierBatchesAndStopsBeforePull)
{
    const QStringList ids = addMemberCreates(450);
    int calls = 0;
    api.onPush = [&](const QJsonObject& body) {
        // The counter runs on across passes, so just the second request fails; the third and
        // fourth, sent by the next pass, are answered normally.
        if (++calls == 2) throw server::ApiException(server::ApiErrorCode::server, std::nullopt, {}, 500);
        return api.appliedAll(body);
    };
    EXPECT_EQ(await(engine->runSync()), sync::SyncResult::failed(server::ApiErrorCode::server));
    // The first batch was accepted and stored before the second failed: 450 - 200 = 250. Undoing
    // the whole pass would leave 450.
    EXPECT_EQ(count(QStringLiteral("pending_ops")), 250);
    EXPECT_TRUE(api.pullCursors.isEmpty());
    // last_sync_at marks a completed pass, so a failed one must not write it.
    EXPECT_FALSE(state(QStringLiteral("last_sync_at")).has_value());

    EXPECT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(count(QStringLiteral("pending_ops")), 0);
    // The fake logs a request before answering it, so the failed batch is in the list: 200
    // accepted and 200 failed in the first pass, then 200 and 50 in the second.
    EXPECT_EQ(api.batchSizes(), (QList<int>{200, 200, 200, 50}));
}

TEST_F(SyncPush, UnreadableAnswerRollsTheBatchBack)
{
    exec(QStringLiteral(
        "INSERT INTO members (id, membership_number, is_provisional_number, name, joined_at) VALUES "
        "('m0', 'P-1', 1, 'A', '2026-03-01T08:00:00.000Z'), ('m1', 'P-2', 1, 'B', '2026-03-01T08:00:00.000Z')"));
    // The first operation gets a good result in each case, so there is something to undo when the
    // rest of the answer turns out to be unreadable.
    const QStringList ids = addMemberCreates(2);
    struct Case {
        const char* name;
        QJsonObject second;  // the result for the second operation
    };
    // The membership number must be text, so the JSON number 12 is refused. In the last case both
    // results are good and the fault lies in server_time, which is swapped in below.
    const QList<Case> cases{
        {"unknown status", QJsonObject{{"op_id", ids[1]}, {"status", "maybe"}}},
        {"number of the wrong kind",
         QJsonObject{{"op_id", ids[1]}, {"status", "applied"}, {"adjusted", QJsonObject{{"membership_number", 12}}}}},
        {"bad date", QJsonObject{{"op_id", ids[1]}, {"status", "applied"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api.onPush = [&](const QJsonObject&) {
            QJsonObject data{{"results", QJsonArray{QJsonObject{{"op_id", ids[0]}, {"status", "applied"}}, c.second}},
                             {"server_time", api.timeText()}};
            if (QString::fromLatin1(c.name) == QStringLiteral("bad date"))
                data.insert(QStringLiteral("server_time"), "yesterday");
            return data;
        };
        // An answer that can't be read comes out of the pass as an exception, unlike an
        // ApiException from the server, which comes back as a failed SyncResult.
        EXPECT_ANY_THROW(await(engine->runSync()));
        EXPECT_EQ(count(QStringLiteral("pending_ops"), QStringLiteral("state = 'pending'")), 2);
        // Both operations are pending and both members still provisional, so nothing of the good
        // first result was kept. This also leaves the next case the same starting state.
        EXPECT_EQ(count(QStringLiteral("members"), QStringLiteral("is_provisional_number = 1")), 2);
        EXPECT_FALSE(state(QStringLiteral("last_sync_at")).has_value());
    }
}

TEST_F(SyncPush, FullBatchWithoutResultsEndsThePass)
{
    // 200 operations make a full batch. With no results none of them leaves the outbox, so asking
    // for the next batch would give the same 200 again, without end.
    addMemberCreates(200);
    api.onPush = [&](const QJsonObject&) {
        return QJsonObject{{"results", QJsonArray()}, {"server_time", api.timeText()}};
    };
    EXPECT_THROW(await(engine->runSync()), sync::SyncProtocolError);
    // One request shows that the pass gave up at once instead of repeating the batch.
    EXPECT_EQ(api.pushBodies.size(), 1);
    EXPECT_EQ(count(QStringLiteral("pending_ops"), QStringLiteral("state = 'pending'")), 200);
}

TEST_F(SyncPush, ConnectionDroppedAfterTheServerAppliedIsResentAndAppliedOnce)
{
    exec(
        QStringLiteral("INSERT INTO members (id, membership_number, is_provisional_number, name, joined_at) VALUES "
                       "('m0', 'P-1', 1, 'A', '2026-03-01T08:00:00.000Z')"));
    const QStringList ids = addMemberCreates(1);
    // A server that keeps what it applied and answers a repeat as a duplicate.
    QMap<QString, int> appliedTimes;
    bool drop = true;
    api.onPush = [&](const QJsonObject& body) {
        QJsonArray results;
        for (const QJsonValue& v : body.value(QLatin1String("ops")).toArray()) {
            const QString id = v.toObject().value(QLatin1String("op_id")).toString();
            // Looked up before the id is recorded, so the first request sees "applied" and a
            // repeat sees "duplicate".
            const bool seen = appliedTimes.contains(id);
            if (!seen) appliedTimes[id] += 1;
            results.append(QJsonObject{{"op_id", id},
                                       {"status", seen ? "duplicate" : "applied"},
                                       {"adjusted", QJsonObject{{"membership_number", "501"}}}});
        }
        // The throw comes after the operations were recorded, like a connection lost while the
        // answer is on its way. Clearing the flag first lets the next request through.
        if (drop) {
            drop = false;
            throw server::ApiException(server::ApiErrorCode::network);
        }
        return QJsonObject{{"results", results}, {"server_time", api.timeText()}};
    };
    EXPECT_EQ(await(engine->runSync()), sync::SyncResult::failed(server::ApiErrorCode::network));
    // The client can't tell whether the server applied the operation, so it has to keep it and
    // send it again under the same op_id.
    EXPECT_EQ(count(QStringLiteral("pending_ops")), 1);
    EXPECT_TRUE(await(engine->runSync()).ok);
    EXPECT_EQ(appliedTimes.value(ids[0]), 1);
    EXPECT_EQ(count(QStringLiteral("pending_ops")), 0);
    // The lost answer held the member's number; the duplicate answer repeats it, so m0 still ends
    // with 501.
    EXPECT_EQ(cells(QStringLiteral("SELECT membership_number AS c0 FROM members WHERE id = 'm0'")), QStringList{"501"});
}

TEST_F(SyncPush, UnauthenticatedSignsOutAndEndsThePass)
{
    addMemberCreates(1);
    api.onPush = [](const QJsonObject&) -> QJsonObject {
        throw server::ApiException(server::ApiErrorCode::unauthenticated);
    };
    EXPECT_EQ(await(engine->runSync()), sync::SyncResult::failed(server::ApiErrorCode::unauthenticated));
    // The callback and the failed result are separate signals, and both are expected. The
    // operation stays in the outbox, so it can still be sent later.
    EXPECT_EQ(unauthorized, 1);
    EXPECT_EQ(count(QStringLiteral("pending_ops")), 1);
}

}  // namespace
