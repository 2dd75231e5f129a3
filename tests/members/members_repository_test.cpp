#include "members_fixture.h"

#include "app/members/data/members_filter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

using namespace korvane;
using namespace korvane::test;
using members::MemberEditInput;

namespace {

class MembersRepo : public DeskFixture {
protected:
    MemberEditInput input(const QString& name)
    {
        MemberEditInput in;
        in.name = name;
        return in;
    }
    void rejectOp(const QString& opId)
    {
        QList<db::SqlValue> args;
        args.append(db::SqlValue(opId));
        const QString sql = QStringLiteral("UPDATE pending_ops SET state = 'rejected', attempts = 1 WHERE op_id = ?");
        QSet<QString> tables;
        tables.insert(QStringLiteral("pending_ops"));
        await(database->customUpdate(sql, args, tables));
    }
    QList<db::PhotoUploadRow> uploads() { return await(database->select(database->photoUploads())); }
};

TEST_F(MembersRepo, CreateWritesRowOperationAndPhotoTogether)
{
    MemberEditInput in = input(QStringLiteral("  Sara Ali "));
    in.phone = QStringLiteral("+963944123456");
    in.gender = db::Gender::f;
    in.birthDate = QStringLiteral("1990-05-01");
    in.notes = QStringLiteral("   ");
    in.photoPath = QStringLiteral("/docs/members/p1.jpg");
    const QString id = await(members->create(in));

    const db::MemberRow m = memberRow(id);
    EXPECT_EQ(m.membershipNumber, QStringLiteral("1"));
    EXPECT_TRUE(m.isProvisionalNumber);
    EXPECT_EQ(m.name, QStringLiteral("Sara Ali"));
    EXPECT_EQ(m.notes, std::nullopt);
    EXPECT_EQ(m.photoLocalPath, QStringLiteral("/docs/members/p1.jpg"));
    EXPECT_EQ(m.joinedAt, now());
    EXPECT_EQ(m.createdAt, now());
    EXPECT_EQ(m.updatedAt, now());
    EXPECT_EQ(m.syncedAt, std::nullopt);
    EXPECT_EQ(m.cardStatus, db::CardStatus::none);
    EXPECT_EQ(m.activity, QStringLiteral("active"));

    const QList<db::PendingOpRow> all = ops();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].type, QStringLiteral("member.create"));
    EXPECT_EQ(
        all[0].payload,
        QStringLiteral(R"({"id":"%1","membership_number":"1","name":"Sara Ali","phone":"+963944123456",)"
                       R"("birth_date":"1990-05-01","gender":"f","notes":null,"joined_at":"2025-03-10T09:00:00.000Z"})")
            .arg(id));
    EXPECT_EQ(all[0].performedBy, 7);
    EXPECT_EQ(all[0].state, db::PendingOpState::pending);
    EXPECT_EQ(all[0].attempts, 0);

    const QList<db::PhotoUploadRow> queued = uploads();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].memberId, id);
    EXPECT_EQ(queued[0].localPath, QStringLiteral("/docs/members/p1.jpg"));
    EXPECT_EQ(*pokeCount, 1);
}

TEST_F(MembersRepo, ProvisionalNumberIsOneMoreThanTheLargestInteger)
{
    struct Case {
        QStringList numbers;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "1"},
        {{QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("A-30")}, "13"},
        {{QStringLiteral("abc"), QStringLiteral("")}, "1"},
        {{QStringLiteral("-5")}, "1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString sql = QStringLiteral("DELETE FROM members");
        QSet<QString> tables;
        tables.insert(QStringLiteral("members"));
        await(database->customUpdate(sql, {}, tables));
        for (const QString& number : c.numbers) {
            addMember(QStringLiteral("m%1").arg(++n), number, QStringLiteral("X"));
        }
        EXPECT_EQ(await(members->nextProvisionalNumber()), QString::fromLatin1(c.expected))
            << c.numbers.join(',').toStdString();
    }
    // Deleted members still hold their numbers.
    addMember(QStringLiteral("gone"), QStringLiteral("40"), QStringLiteral("Gone"));
    await(members->deleteMember(QStringLiteral("gone")));
    EXPECT_EQ(await(members->nextProvisionalNumber()), QStringLiteral("41"));
}

// Two members added at the same moment (both calls under way before either is awaited)
// get two numbers, and each operation carries its own member's number.
TEST_F(MembersRepo, MembersCreatedTogetherGetDifferentNumbers)
{
    addMember(QStringLiteral("old"), QStringLiteral("7"), QStringLiteral("Old"));
    QCoro::Task<QString> first = members->create(input(QStringLiteral("Sara")));
    QCoro::Task<QString> second = members->create(input(QStringLiteral("Omar")));
    const QString a = await(std::move(first));
    const QString b = await(std::move(second));

    const QStringList numbers{memberRow(a).membershipNumber, memberRow(b).membershipNumber};
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()), (QSet<QString>{QStringLiteral("8"), QStringLiteral("9")}));
    for (const db::PendingOpRow& op : ops()) {
        const QJsonObject payload = QJsonDocument::fromJson(op.payload.toUtf8()).object();
        EXPECT_EQ(payload.value(u"membership_number").toString(),
                  memberRow(payload.value(u"id").toString()).membershipNumber);
    }
    EXPECT_EQ(ops().size(), 2);
}

TEST_F(MembersRepo, EditOfFieldsSendsOnlyTheChangedKeys)
{
    MemberEditInput in = input(QStringLiteral("Omar"));
    in.phone = QStringLiteral("+963944000111");
    const QString id = await(members->create(in));
    const db::DateTime created = now();
    // The creation went through: its operation left the outbox and the row was stamped.
    const QString clear = QStringLiteral("DELETE FROM pending_ops");
    QSet<QString> t;
    t.insert(QStringLiteral("pending_ops"));
    await(database->customUpdate(clear, {}, t));
    db::MembersCompanion synced;
    synced.syncedAt = std::optional<db::DateTime>(created);
    QList<db::SqlValue> idArg;
    idArg.append(db::SqlValue(id));
    await(database->update(database->members(), synced, QStringLiteral("id = ?"), idArg));

    advance(kHour);
    in.name = QStringLiteral("Omar Z ");
    in.notes = QStringLiteral(" likes mornings ");
    await(members->update(id, in));

    const QList<db::PendingOpRow> all = ops();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].type, QStringLiteral("member.update"));
    EXPECT_EQ(all[0].payload, QStringLiteral(R"({"id":"%1","name":"Omar Z","notes":"likes mornings"})").arg(id));
    const db::MemberRow m = memberRow(id);
    EXPECT_EQ(m.name, QStringLiteral("Omar Z"));
    EXPECT_EQ(m.syncedAt, std::nullopt);
    EXPECT_EQ(m.updatedAt, now());
    EXPECT_EQ(*pokeCount, 2);

    // The same values again: nothing written, no poke.
    await(members->update(id, in));
    EXPECT_EQ(ops().size(), 1);
    EXPECT_EQ(memberRow(id).updatedAt, now());
    EXPECT_EQ(*pokeCount, 2);
}

TEST_F(MembersRepo, PhotoOnlyEditQueuesThePhotoWithoutAnOperation)
{
    const QString id = addMember(QStringLiteral("m1"), QStringLiteral("3"), QStringLiteral("Lina"));
    db::MembersCompanion synced;
    synced.syncedAt = std::optional<db::DateTime>(now());
    QList<db::SqlValue> idArg;
    idArg.append(db::SqlValue(id));
    await(database->update(database->members(), synced, QStringLiteral("id = ?"), idArg));
    advance(kHour);

    MemberEditInput in = input(QStringLiteral("Lina"));
    in.photoPath = QStringLiteral("/docs/members/new.jpg");
    await(members->update(id, in));

    EXPECT_TRUE(ops().isEmpty());
    const db::MemberRow m = memberRow(id);
    EXPECT_EQ(m.syncedAt, utc(2025, 3, 10, 9));
    EXPECT_EQ(m.updatedAt, now());
    EXPECT_EQ(m.photoLocalPath, QStringLiteral("/docs/members/new.jpg"));
    ASSERT_EQ(uploads().size(), 1);
    EXPECT_EQ(uploads()[0].localPath, QStringLiteral("/docs/members/new.jpg"));
    EXPECT_EQ(*pokeCount, 1);
}

TEST_F(MembersRepo, RemovingAPhotoDropsTheQueueOrAsksForRemoval)
{
    // Never uploaded: the queued upload goes away.
    MemberEditInput in = input(QStringLiteral("Rami"));
    in.photoPath = QStringLiteral("/docs/members/r.jpg");
    const QString fresh = await(members->create(in));
    in.photoPath.reset();
    await(members->update(fresh, in));
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_EQ(memberRow(fresh).photoLocalPath, std::nullopt);

    // The server has a photo: a removal is queued and the cached copy forgotten.
    const QString known = addMember(QStringLiteral("m2"), QStringLiteral("9"), QStringLiteral("Hadi"));
    db::MembersCompanion photo;
    photo.photoUrl = std::optional<QString>(QStringLiteral("https://x/p.jpg"));
    photo.photoCachedPath = std::optional<QString>(QStringLiteral("/docs/member_photos/m2-1.jpg"));
    QList<db::SqlValue> idArg;
    idArg.append(db::SqlValue(known));
    await(database->update(database->members(), photo, QStringLiteral("id = ?"), idArg));
    await(members->update(known, input(QStringLiteral("Hadi"))));
    const QList<db::PhotoUploadRow> queued = uploads();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].memberId, known);
    EXPECT_EQ(queued[0].localPath, std::nullopt);
    EXPECT_EQ(memberRow(known).photoCachedPath, std::nullopt);
}

TEST_F(MembersRepo, EditAfterRejectedCreationResendsTheWholeMember)
{
    MemberEditInput in = input(QStringLiteral("Noor"));
    const QString id = await(members->create(in));
    const db::DateTime joined = now();
    rejectOp(ops()[0].opId);
    advance(kHour);
    // An update sent before the refusal came back, refused as well.
    sync::OutboxPayload refused;
    refused.add(QStringLiteral("id"), id).add(QStringLiteral("notes"), QStringLiteral("n"));
    await(database->transaction([&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const QString type = QStringLiteral("member.update");
        co_await sync::appendOutboxOp(tx, refused, 7, type);
    }));
    rejectOp(ops()[1].opId);
    ASSERT_EQ(ops().size(), 2);
    advance(kHour);

    in.phone = QStringLiteral("+963955000222");
    in.name = QStringLiteral("Noor H");
    await(members->update(id, in));

    const QList<db::PendingOpRow> all = ops();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].type, QStringLiteral("member.create"));
    EXPECT_EQ(all[0].state, db::PendingOpState::pending);
    EXPECT_EQ(all[0].payload,
              QStringLiteral(R"({"id":"%1","membership_number":"1","name":"Noor H","phone":"+963955000222",)"
                             R"("birth_date":null,"gender":null,"notes":null,"joined_at":"%2"})")
                  .arg(id, joined.toSqlText()));
}

TEST_F(MembersRepo, NameEditClearsDuplicateMarksAndRejectedUpdates)
{
    MemberEditInput in = input(QStringLiteral("Ali"));
    const QString id = addMember(QStringLiteral("m1"), QStringLiteral("5"), QStringLiteral("Ali"));
    in.notes = QStringLiteral("x");
    await(members->update(id, in));
    rejectOp(ops()[0].opId);
    db::MembersCompanion marks;
    marks.needsFix = std::optional<QString>(QStringLiteral("name"));
    marks.duplicateOfId = std::optional<QString>(QStringLiteral("other"));
    QList<db::SqlValue> idArg;
    idArg.append(db::SqlValue(id));
    await(database->update(database->members(), marks, QStringLiteral("id = ?"), idArg));

    in.name = QStringLiteral("Ali K");
    await(members->update(id, in));

    const db::MemberRow m = memberRow(id);
    EXPECT_EQ(m.needsFix, std::nullopt);
    EXPECT_EQ(m.duplicateOfId, std::nullopt);
    const QList<db::PendingOpRow> all = ops();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].payload, QStringLiteral(R"({"id":"m1","name":"Ali K"})"));
}

TEST_F(MembersRepo, UpdateOfUnknownMemberFailsWithoutWriting)
{
    EXPECT_THROW(await(members->update(QStringLiteral("nobody"), input(QStringLiteral("X")))), db::DbError);
    EXPECT_TRUE(ops().isEmpty());
    EXPECT_EQ(*pokeCount, 0);
}

TEST_F(MembersRepo, DuplicatesByNormalisedNameThenPhone)
{
    addMember(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("أحمد  علي"), QStringLiteral("+963944111222"));
    addMember(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("Maya"), QStringLiteral("+963944333444"));
    addMember(QStringLiteral("gone"), QStringLiteral("3"), QStringLiteral("Deleted One"),
              QStringLiteral("+963944555666"));
    await(members->deleteMember(QStringLiteral("gone")));

    struct Case {
        const char* label;
        bool name, phone;
        std::optional<QString> exclude;
        QString queryName;
        std::optional<QString> queryPhone;
        const char* hitId;  // nullptr: none
        const char* field;
    };
    const Case cases[] = {
        {"alef and spaces normalised", true, false, {}, QStringLiteral("احمد علي"), {}, "a", "name"},
        {"excluded member never reported",
         true,
         false,
         QStringLiteral("a"),
         QStringLiteral("احمد علي"),
         {},
         nullptr,
         ""},
        {"deleted members ignored",
         true,
         true,
         {},
         QStringLiteral("deleted one"),
         QStringLiteral("+963944555666"),
         nullptr,
         ""},
        {"phone exact", false, true, {}, QStringLiteral("Maya"), QStringLiteral(" +963944333444 "), "b", "phone"},
        {"name hit wins over phone",
         true,
         true,
         {},
         QStringLiteral("maya"),
         QStringLiteral("+963944111222"),
         "b",
         "name"},
        {"empty phone never matches", false, true, {}, QStringLiteral("x"), QStringLiteral("  "), nullptr, ""},
        {"name not checked", false, false, {}, QStringLiteral("Maya"), {}, nullptr, ""},
    };
    for (const Case& c : cases) {
        const auto hit = await(members->findDuplicate(c.name, c.phone, c.exclude, c.queryName, c.queryPhone));
        if (!c.hitId) {
            EXPECT_FALSE(hit.has_value()) << c.label;
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << c.label;
        EXPECT_EQ(hit->member.id, QString::fromLatin1(c.hitId)) << c.label;
        EXPECT_EQ(hit->field, QString::fromLatin1(c.field)) << c.label;
    }
}

TEST_F(MembersRepo, OutboxLookupsMatchTheMemberIdExactly)
{
    // With a LIKE pattern "_" would match any character; the id must match as written.
    addMember(QStringLiteral("mX1"), QStringLiteral("1"), QStringLiteral("A"));
    addMember(QStringLiteral("m_1"), QStringLiteral("2"), QStringLiteral("B"));
    addMember(QStringLiteral("m%"), QStringLiteral("3"), QStringLiteral("C"));
    await(members->deleteMember(QStringLiteral("mX1")));
    EXPECT_TRUE(await(members->hasPendingOps(QStringLiteral("mX1"))));
    EXPECT_FALSE(await(members->hasPendingOps(QStringLiteral("m_1"))));
    EXPECT_FALSE(await(members->hasPendingOps(QStringLiteral("m%"))));

    rejectOp(ops()[0].opId);
    EXPECT_FALSE(await(members->hasPendingOps(QStringLiteral("mX1"))));
    EXPECT_EQ(await(members->rejectedOps(QStringLiteral("mX1"), QStringLiteral("member.delete"))).size(), 1);
    EXPECT_TRUE(await(members->rejectedOps(QStringLiteral("m_1"), QStringLiteral("member.delete"))).isEmpty());
    EXPECT_TRUE(await(members->rejectedOps(QStringLiteral("mX1"), QStringLiteral("member.update"))).isEmpty());
}

// An operation is the member's through its payload's own "id"; the same id elsewhere in
// the payload (another object's id, a note quoting it) belongs to someone else.
TEST_F(MembersRepo, OutboxLookupsIgnoreTheIdInsideOtherFields)
{
    addMember(QStringLiteral("mX1"), QStringLiteral("1"), QStringLiteral("A"));
    sync::OutboxPayload payment;
    payment.add(QStringLiteral("id"), QStringLiteral("mX1"));
    sync::OutboxPayload nested;
    nested.add(QStringLiteral("id"), QStringLiteral("mY2"));
    nested.addObject(QStringLiteral("payment"), payment);
    sync::OutboxPayload quoted;
    quoted.add(QStringLiteral("id"), QStringLiteral("mY2"));
    quoted.add(QStringLiteral("notes"), QStringLiteral(R"(see "id":"mX1" and mX1)"));
    for (const sync::OutboxPayload& payload : {nested, quoted}) {
        SCOPED_TRACE(payload.toJsonText().toStdString());
        const QString opId = await(database->transaction([&](db::DbExecutor& tx) -> QCoro::Task<QString> {
            co_return co_await sync::appendOutboxOp(tx, payload, 7, sync::op::memberUpdate);
        }));
        EXPECT_FALSE(await(members->hasPendingOps(QStringLiteral("mX1"))));
        EXPECT_TRUE(await(members->hasPendingOps(QStringLiteral("mY2"))));
        rejectOp(opId);
        EXPECT_TRUE(await(members->rejectedOps(QStringLiteral("mX1"), sync::op::memberUpdate)).isEmpty());
        EXPECT_EQ(await(members->rejectedOps(QStringLiteral("mY2"), sync::op::memberUpdate)).size(), 1);
        // Done with: the next payload starts from an empty outbox.
        await(database->customUpdate(QStringLiteral("DELETE FROM pending_ops"), {}, {QStringLiteral("pending_ops")}));
    }
}

TEST_F(MembersRepo, DeleteIsSoftAndHidesTheMember)
{
    const QString id = addMember(QStringLiteral("m1"), QStringLiteral("4"), QStringLiteral("Sami"));
    advance(kHour);
    await(members->deleteMember(id));
    const db::MemberRow m = memberRow(id);
    EXPECT_EQ(m.deletedAt, now());
    EXPECT_EQ(m.syncedAt, std::nullopt);
    ASSERT_EQ(ops().size(), 1);
    EXPECT_EQ(ops()[0].type, QStringLiteral("member.delete"));
    EXPECT_EQ(ops()[0].payload, QStringLiteral(R"({"id":"m1"})"));
    EXPECT_FALSE(await(members->loadDetail(id)).has_value());
    EXPECT_TRUE(await(members->loadList()).isEmpty());
}

TEST_F(MembersRepo, DetailLoadsTheNewestTwentyVisits)
{
    const QString id = addMember(QStringLiteral("m1"), QStringLiteral("4"), QStringLiteral("Sami"));
    for (int i = 0; i < 25; ++i) {
        const db::CheckinsCompanion c =
            db::CheckinsCompanion::insert(QStringLiteral("c%1").arg(i), id, now().addSecs(i * 60),
                                          db::CheckinMethod::qr, db::CheckinResult::expired, 7);
        await(database->insert(database->checkins(), c));
    }
    const auto d = await(members->loadDetail(id));
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->recentCheckins.size(), 20);
    EXPECT_EQ(d->recentCheckins.first().id, QStringLiteral("c24"));
    EXPECT_EQ(d->recentCheckins.last().id, QStringLiteral("c5"));
    EXPECT_TRUE(d->subscriptions.isEmpty());
    EXPECT_TRUE(d->freezes.isEmpty());
    EXPECT_EQ(d->state.status, members::MembershipStatus::none);
    EXPECT_FALSE(await(members->loadDetail(QStringLiteral("nobody"))).has_value());
}

TEST_F(MembersRepo, DetailHasEachSubscriptionOnceWithAllItsFreezes)
{
    const QString id = addMember(QStringLiteral("m1"), QStringLiteral("4"), QStringLiteral("Sami"));
    addMember(QStringLiteral("m2"), QStringLiteral("5"), QStringLiteral("Other"));
    addSubscription(QStringLiteral("old"), id, now().addMicros(-60 * kDay), now().addMicros(-30 * kDay));
    addSubscription(QStringLiteral("cur"), id, now().addMicros(-10 * kDay), now().addMicros(20 * kDay));
    addSubscription(QStringLiteral("theirs"), QStringLiteral("m2"), now().addMicros(-kDay), now().addMicros(kDay));
    addFreeze(QStringLiteral("f1"), QStringLiteral("cur"), now().addMicros(-kDay));
    addFreeze(QStringLiteral("f2"), QStringLiteral("cur"));
    addFreeze(QStringLiteral("f3"), QStringLiteral("theirs"));
    const auto d = await(members->loadDetail(id));
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->subscriptions.size(), 2);
    EXPECT_EQ(d->subscriptions[0].id, QStringLiteral("cur"));  // newest start first
    EXPECT_EQ(d->subscriptions[1].id, QStringLiteral("old"));
    ASSERT_EQ(d->freezes.size(), 2);
    EXPECT_EQ(d->freezes[0].id, QStringLiteral("f1"));
    EXPECT_EQ(d->freezes[0].resumedAt, now().addMicros(-kDay));
    EXPECT_EQ(d->freezes[1].id, QStringLiteral("f2"));
    EXPECT_EQ(d->state.status, members::MembershipStatus::frozen);
}

TEST_F(MembersRepo, DetailFollowsWritesToItsTablesOnly)
{
    const QString id = addMember(QStringLiteral("m1"), QStringLiteral("4"), QStringLiteral("Sami"));
    QList<std::optional<members::MemberDetail>> seen;
    QObject context;
    auto* repo = members.get();
    std::function<QCoro::Task<std::optional<members::MemberDetail>>()> loader = [repo, id] {
        return repo->loadDetail(id);
    };
    QSet<QString> tables{QStringLiteral("members"), QStringLiteral("subscriptions"),
                         QStringLiteral("subscription_freezes"), QStringLiteral("payments"),
                         QStringLiteral("checkins")};
    members::reloadOnChange<std::optional<members::MemberDetail>>(
        *database, tables, loader, [&seen](const std::optional<members::MemberDetail>& d) { seen.append(d); }, {},
        &context);
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));

    addPlan(1, QStringLiteral("Month"), db::PlanType::membership, 1000, std::nullopt);
    spinFor(100);
    EXPECT_EQ(seen.size(), 1);

    db::PaymentsCompanion p = db::PaymentsCompanion::insert(QStringLiteral("p1"), 500, now(), 7);
    p.memberId = std::optional<QString>(id);
    await(database->insert(database->payments(), p));
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 2; }));
    ASSERT_TRUE(seen.last().has_value());
    ASSERT_EQ(seen.last()->payments.size(), 1);
    EXPECT_EQ(seen.last()->payments[0].id, QStringLiteral("p1"));
}

// A pull commits its pages back to back. Every page committed before a reload started is
// in what that reload read: one reload follows the burst, not one more for the pages that
// landed while the change was being noticed.
TEST_F(MembersRepo, ABurstOfCommitsIsFollowedByOneReloadThatSeesThemAll)
{
    QList<int> counts;
    QObject context;
    auto* repo = members.get();
    std::function<QCoro::Task<QList<members::MemberListItem>>()> loader = [repo] { return repo->loadList(); };
    members::reloadOnChange<QList<members::MemberListItem>>(
        *database, {QStringLiteral("members")}, loader,
        [&counts](const QList<members::MemberListItem>& list) { counts.append(int(list.size())); }, {}, &context);
    ASSERT_TRUE(spinUntil([&] { return counts.size() == 1; }));

    // Three pages, committed without waiting for one another.
    std::vector<QCoro::Task<void>> pages;
    for (int page = 0; page < 3; ++page) {
        pages.push_back(database->transaction([this, page](db::DbExecutor& tx) -> QCoro::Task<void> {
            for (int i = 0; i < 2; ++i) {
                const QString id = QStringLiteral("p%1-%2").arg(page).arg(i);
                co_await tx.insert(database->members(),
                                   db::MembersCompanion::insert(id, QStringLiteral("N-") + id, id, now()));
            }
        }));
    }
    for (QCoro::Task<void>& page : pages) {
        await(std::move(page));
    }
    ASSERT_TRUE(spinUntil([&] { return counts.last() == 6; }));
    spinFor(300);
    EXPECT_EQ(counts, (QList<int>{0, 6}));
}

TEST_F(MembersRepo, ListIsInByteOrderWithAStateEach)
{
    addMember(QStringLiteral("z"), QStringLiteral("1"), QStringLiteral("Zaid"));
    addMember(QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("adam"));
    addMember(QStringLiteral("r"), QStringLiteral("3"), QStringLiteral("رامي"));
    // Past U+FFFF: UTF-8 bytes put it after U+FB50, though UTF-16 code units would not.
    addMember(QStringLiteral("e"), QStringLiteral("4"), QString::fromUtf8("\xF0\x9F\x98\x80 Smile"));
    addMember(QStringLiteral("p"), QStringLiteral("5"), QString(QChar(0xFB50)) + QStringLiteral(" Form"));
    addSubscription(QStringLiteral("s1"), QStringLiteral("a"), now().addMicros(-kDay), now().addMicros(10 * kDay));
    addSubscription(QStringLiteral("s2"), QStringLiteral("r"), now().addMicros(-kDay), now().addMicros(kDay));
    addFreeze(QStringLiteral("f1"), QStringLiteral("s2"));
    const QList<members::MemberListItem> list = await(members->loadList());
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0].name(), QStringLiteral("Zaid"));
    EXPECT_EQ(list[1].name(), QStringLiteral("adam"));
    EXPECT_EQ(list[2].name(), QStringLiteral("رامي"));
    EXPECT_EQ(list[3].id(), QStringLiteral("p"));
    EXPECT_EQ(list[4].id(), QStringLiteral("e"));
    EXPECT_EQ(list[0].state.status, members::MembershipStatus::none);
    EXPECT_EQ(list[1].state.status, members::MembershipStatus::active);
    EXPECT_EQ(list[1].state.daysLeft, 10);
    EXPECT_EQ(list[2].state.status, members::MembershipStatus::frozen);
}

// A desk PC with one or two cores has a pool of one or two threads. The list's work runs in
// pool tasks that share it out in slices; they must never wait for threads the pool does not
// have (the first load and the reload that reuses the subscriptions, with both tasks at once).
TEST_F(MembersRepo, ListLoadsWithAPoolOfOneOrTwoThreads)
{
    for (int i = 0; i < 40; ++i) {
        addMember(QStringLiteral("m%1").arg(i), QString::number(i + 1), QStringLiteral("Member %1").arg(i));
    }
    addSubscription(QStringLiteral("s"), QStringLiteral("m3"), now().addMicros(-kDay), now().addMicros(10 * kDay));
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    for (const int max : {2, 1}) {
        SCOPED_TRACE(max);
        pool->setMaxThreadCount(max);
        members::MembersRepository fresh(
            *database, [] { return qint64(7); }, [this] { return now(); }, 2, [] {});
        EXPECT_EQ(await(fresh.loadList()).size(), 40);
        const QList<members::MemberListItem> again = await(fresh.loadList());
        ASSERT_EQ(again.size(), 40);
        const auto m3 =
            std::find_if(again.begin(), again.end(), [](const auto& item) { return item.id() == "m3"; });
        ASSERT_NE(m3, again.end());
        EXPECT_EQ(m3->state.status, members::MembershipStatus::active);
    }
    pool->setMaxThreadCount(threads);
}

// A reload reuses what it read before where nothing it shows has been written since: after
// every kind of write, and as time passes, it must give exactly what a first load gives.
TEST_F(MembersRepo, ReloadsShowEveryWriteAndTheTimeAsAFirstLoadDoes)
{
    addMember(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("Adam"), QStringLiteral("+963944000111"));
    addMember(QStringLiteral("z"), QStringLiteral("2"), QStringLiteral("Zaid"));
    addMember(QStringLiteral("m"), QStringLiteral("3"), QStringLiteral("Maya"));
    addSubscription(QStringLiteral("sa"), QStringLiteral("a"), now().addMicros(-kDay), now().addMicros(10 * kDay));
    addSubscription(QStringLiteral("sm"), QStringLiteral("m"), now().addMicros(-kDay), now().addMicros(30 * kDay));
    (void)await(members->loadList());

    auto update = [this](const char* sql, const char* table) {
        QSet<QString> tables;
        tables.insert(QString::fromLatin1(table));
        await(database->customUpdate(QString::fromLatin1(sql), {}, tables));
    };
    auto statusOf = [](const QList<members::MemberListItem>& list, const char* id) {
        for (const members::MemberListItem& item : list) {
            if (item.id() == QLatin1String(id)) {
                return item.state.status;
            }
        }
        ADD_FAILURE() << "no member " << id;
        return members::MembershipStatus::none;
    };
    using S = members::MembershipStatus;
    struct Step {
        const char* what;
        std::function<void()> write;
        const char* member;  // whose state is checked
        S status;
    };
    const Step steps[] = {
        {"a member's phone edited",
         [&] {
             MemberEditInput in = input(QStringLiteral("Adam"));
             in.phone = QStringLiteral("+963944000222");
             await(members->update(QStringLiteral("a"), in));
         },
         "a", S::active},
        {"a member renamed (the order changes)",
         [&] { update("UPDATE members SET name = 'Bassel' WHERE id = 'z'", "members"); }, "z", S::none},
        {"a subscription sold",
         [&] { addSubscription(QStringLiteral("sz"), QStringLiteral("z"), now(), now().addMicros(5 * kDay)); }, "z",
         S::active},
        {"a freeze", [&] { addFreeze(QStringLiteral("fz"), QStringLiteral("sz")); }, "z", S::frozen},
        {"the freeze resumed",
         [&] {
             update("UPDATE subscription_freezes SET resumed_at = '2025-03-10T09:00:00.000Z'", "subscription_freezes");
         },
         "z", S::active},
        {"a subscription cancelled",
         [&] { update("UPDATE subscriptions SET status = 'cancelled' WHERE id = 'sm'", "subscriptions"); }, "m",
         S::none},
        {"a member deleted", [&] { await(members->deleteMember(QStringLiteral("m"))); }, "a", S::active},
        {"a member added", [&] { addMember(QStringLiteral("n"), QStringLiteral("4"), QStringLiteral("Noor")); }, "n",
         S::none},
        {"eight days pass with no write", [&] { advance(8 * kDay); }, "a", S::expiring},
        {"three more days", [&] { advance(3 * kDay); }, "a", S::expired},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        const QList<members::MemberListItem> got = await(members->loadList());
        members::MembersRepository first(
            *database, [] { return qint64(7); }, [this] { return now(); }, 2, [] {});
        const QList<members::MemberListItem> expected = await(first.loadList());
        ASSERT_EQ(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], expected[i]) << got[i].id().toStdString();  // texts and match keys alike
        }
        EXPECT_EQ(statusOf(got, step.member), step.status);
    }
    const QList<members::MemberListItem> last = await(members->loadList());
    ASSERT_EQ(last.size(), 3);
    EXPECT_EQ(last[0].id(), QStringLiteral("a"));
    EXPECT_EQ(last[0].phoneDigits().toString(), QStringLiteral("963944000222"));
    EXPECT_EQ(last[1].name(), QStringLiteral("Bassel"));
    EXPECT_EQ(last[2].name(), QStringLiteral("Noor"));
}

// A write that lands after a reload has read, while it still works on what it read, is in
// the next reload. The pool is held shut meanwhile, so the write surely lands in between.
TEST_F(MembersRepo, AWriteWhileAReloadWorksIsInTheNext)
{
    addMember(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("Adam"));
    (void)await(members->loadList());
    for (const bool subscriptions : {true, false}) {
        SCOPED_TRACE(subscriptions ? "a subscription sold" : "a member edited");
        if (subscriptions) {  // so that the reload below reads the subscriptions again
            addSubscription(QStringLiteral("s0"), QStringLiteral("a"), now().addMicros(-9 * kDay),
                            now().addMicros(-kDay));
        }
        // Shared: a held task that only starts after this round still finds its gate.
        auto gate = std::make_shared<QSemaphore>();
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int t = 0; t < threads; ++t) {
            [[maybe_unused]] QFuture<void> held = QtConcurrent::run([gate] { gate->acquire(); });
        }
        QCoro::Task<QList<members::MemberListItem>> reading = members->loadList();
        // Waits for the database, which the reload's read holds: it lands after that read.
        if (subscriptions) {
            addSubscription(QStringLiteral("s1"), QStringLiteral("a"), now().addMicros(-kDay),
                            now().addMicros(10 * kDay));
        } else {
            MemberEditInput in = input(QStringLiteral("Adam"));
            in.phone = QStringLiteral("+963944000333");
            await(members->update(QStringLiteral("a"), in));
        }
        gate->release(threads);
        const QList<members::MemberListItem> before = await(std::move(reading));
        ASSERT_EQ(before.size(), 1);
        EXPECT_EQ(before[0].state.status,
                  subscriptions ? members::MembershipStatus::expired : members::MembershipStatus::active);
        const QList<members::MemberListItem> next = await(members->loadList());
        ASSERT_EQ(next.size(), 1);
        EXPECT_EQ(next[0].state.status, members::MembershipStatus::active);
        EXPECT_EQ(next[0].phoneDigits().toString(), subscriptions ? QString() : QStringLiteral("963944000333"));
    }
}

}  // namespace
