// The add-phone form of the check-in result: refused numbers, the save that changes
// only the phone, the busy state, failed writes, the card step's answers, and a form
// that goes away while it saves.
#include "app/members/views/add_phone_sheet.h"
#include "app/members/views/checkin_rules.h"

#include "members/members_fixture.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QCoroSignal>
#include <QSignalSpy>

namespace korvane::membersviews {
namespace {

// Drives the add-phone form through fake ports that record its calls, then checks what was
// written, what the desk was told and which callback ran. A test types with setPhone(), then
// either awaits sendCardAfterPhoneSaved() or calls saveNow(), which returns while the write may
// still be running. The path under test is the update port first, then the card port, then the
// message and the done callback. The last test swaps the fake write for the repository and reads
// the database and the outbox afterwards.
const QString kSavedMessage = QStringLiteral("Number saved; send the card from the member's page.");

// Fills the other editable fields, so an edit that drops one of them shows up in a comparison.
// Only the cached photo path is set, not the local one.
db::MemberRow memberWithoutPhone()
{
    db::MemberRow m;
    m.id = QStringLiteral("m-1");
    m.membershipNumber = QStringLiteral("55");
    m.name = QStringLiteral("Rami Haddad");
    m.birthDate = QStringLiteral("1990-05-01");
    m.gender = db::Gender::m;
    m.notes = QStringLiteral("knee");
    m.photoCachedPath = QStringLiteral("/cache/m-1.jpg");
    return m;
}

// The ports and callbacks capture this object's address, so it has to outlive any save still
// waiting on the gate.
struct PhoneSheet {
    QList<std::pair<QString, members::MemberEditInput>> updates;
    QStringList messages;
    int done = 0, later = 0;
    bool failWrite = false;
    bool hold = false;
    QObject gate;  // a held write waits until its name changes
    // Three answers are told apart: no value means the card step had nothing to say, an empty
    // string means it is done and needs no message, and other text is shown as it is.
    std::optional<QString> cardAnswer;
    bool cardThrows = false;
    // One entry for each time the card step is asked; an empty list proves that it was never
    // reached.
    QList<bool> shownWhenCardAsked;
    // Held by pointer so that a test can destroy the form while its write is suspended, with the
    // recorders living on.
    std::unique_ptr<AddPhoneSheetState> state = std::make_unique<AddPhoneSheetState>();

    explicit PhoneSheet(db::MemberRow member = memberWithoutPhone())
    {
        AddPhonePorts p;
        // The parameters are taken by value because they must survive the suspension. The captured
        // pointer is read through the lambda object itself, so whoever runs the write has to keep
        // the port alive until it ends.
        p.update = [this](QString id, members::MemberEditInput in) -> QCoro::Task<void> {
            if (hold) co_await qCoro(&gate, &QObject::objectNameChanged);
            // Checked after the wait and before the append, so updates lists only writes that
            // succeeded.
            if (failWrite) throw std::runtime_error("disk full");
            updates.append({id, in});
        };
        p.country = [] { return QStringLiteral("SY"); };
        p.language = [] { return QStringLiteral("en"); };
        p.showMessage = [this](const QString& text) { messages.append(text); };
        p.sendCard = [this](QString, std::function<bool()> stillShown) -> QCoro::Task<std::optional<QString>> {
            // Asked before the throw, so a failing card step is recorded too.
            shownWhenCardAsked.append(stillShown());
            if (cardThrows) throw std::runtime_error("offline");
            std::optional<QString> answer = cardAnswer;
            co_return answer;
        };
        state->setUp(
            std::move(member), std::move(p), [this] { ++done; }, [this] { ++later; });
    }
    // Qt emits objectNameChanged only for a different name, hence the added letter. The signal
    // isn't remembered: releasing before the write has started to wait would leave it waiting.
    void release() { gate.setObjectName(gate.objectName() + QStringLiteral("x")); }
};

TEST(MembersViewsAddPhone, RefusedNumbersWriteNothing)
{
    const QString error = QStringLiteral(
        "That phone number isn't valid. Type it as it appears on the phone, like \u20660944 123 456\u2069.");
    for (const QString& typed : {QString(), QStringLiteral("12"), QStringLiteral("abc")}) {
        SCOPED_TRACE(typed.toStdString());
        PhoneSheet s;
        s.state->setPhone(typed);
        test::await(s.state->sendCardAfterPhoneSaved());
        EXPECT_EQ(s.state->errorText(), error);
        EXPECT_FALSE(s.state->busy());
        EXPECT_FALSE(s.state->saved());
        EXPECT_TRUE(s.updates.isEmpty());
        EXPECT_TRUE(s.messages.isEmpty());
        EXPECT_EQ(s.done, 0);
        // Typing again clears the error.
        s.state->setPhone(typed + QStringLiteral("9"));
        // Even "abc9" clears it: the error goes with the edit, and the new text isn't judged until
        // the next submit.
        EXPECT_EQ(s.state->errorText(), QString());
    }
}

TEST(MembersViewsAddPhone, SavesTheNationalNumberAsTheOnlyChange)
{
    PhoneSheet s;
    // A spy counts only from its construction, so it has to exist before the save.
    QSignalSpy focus(s.state.get(), &AddPhoneSheetState::dropFocusRequested);
    s.state->setPhone(QStringLiteral("0944 123 456"));
    test::await(s.state->sendCardAfterPhoneSaved());

    ASSERT_EQ(s.updates.size(), 1);
    EXPECT_EQ(s.updates[0].first, QStringLiteral("m-1"));
    const members::MemberEditInput& in = s.updates[0].second;
    // With SY as the country, the spaces and the leading 0 go and +963 comes in front: 0944 123
    // 456 becomes +963944123456.
    EXPECT_EQ(in.phone, QStringLiteral("+963944123456"));
    EXPECT_EQ(in.name, QStringLiteral("Rami Haddad"));
    EXPECT_EQ(in.birthDate, QStringLiteral("1990-05-01"));
    EXPECT_EQ(in.gender, db::Gender::m);
    EXPECT_EQ(in.notes, QStringLiteral("knee"));
    EXPECT_EQ(in.photoPath, QStringLiteral("/cache/m-1.jpg"));

    EXPECT_TRUE(s.state->saved());
    EXPECT_FALSE(s.state->busy());
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(s.state->texts().value("saved").toString(), QStringLiteral("Number saved."));
    // No card could be sent from here: the desk is told where to send it.
    EXPECT_EQ(s.messages, QStringList{kSavedMessage});
    EXPECT_EQ(s.shownWhenCardAsked, QList<bool>{true});
    EXPECT_EQ(s.done, 1);

    // The form is gone for good: another submit does nothing.
    test::await(s.state->sendCardAfterPhoneSaved());
    EXPECT_EQ(s.updates.size(), 1);
}

TEST(MembersViewsAddPhone, KeepsTheCurrentPhoto)
{
    struct Case {
        std::optional<QString> local, cached, expected;
    };
    const QString l = QStringLiteral("/photos/m-1.jpg"), c = QStringLiteral("/cache/m-1.jpg");
    // The local photo wins over the cached one, and no photo at all stays no photo.
    for (const Case& k : {Case{l, c, l}, Case{std::nullopt, c, c}, Case{std::nullopt, std::nullopt, std::nullopt}}) {
        db::MemberRow m = memberWithoutPhone();
        m.photoLocalPath = k.local;
        m.photoCachedPath = k.cached;
        EXPECT_EQ(phoneOnlyEdit(m, QStringLiteral("+963944123456")).photoPath, k.expected);
    }
}

TEST(MembersViewsAddPhone, WhileSavingLaterAndASecondSaveDoNothing)
{
    PhoneSheet s;
    s.hold = true;
    s.state->setPhone(QStringLiteral("0944 123 456"));
    s.state->saveNow();
    // The form is busy as soon as saveNow() returns, so the two calls below land in the middle of
    // the write.
    EXPECT_TRUE(s.state->busy());
    s.state->later();
    s.state->saveNow();
    EXPECT_EQ(s.later, 0);
    s.release();
    ASSERT_TRUE(test::spinUntil([&] { return s.state->saved(); }, 2000));
    EXPECT_EQ(s.updates.size(), 1);
    EXPECT_EQ(s.done, 1);
    // The refused "Later" is dropped, not kept for when the save ends.
    EXPECT_EQ(s.later, 0);

    // The same call on an idle form does count, so the zeros above come from the busy state.
    PhoneSheet idle;
    idle.state->later();
    EXPECT_EQ(idle.later, 1);
    EXPECT_TRUE(idle.updates.isEmpty());
}

TEST(MembersViewsAddPhone, FailedWriteKeepsTheFormWithTheReason)
{
    PhoneSheet s;
    s.failWrite = true;
    s.state->setPhone(QStringLiteral("0944 123 456"));
    test::await(s.state->sendCardAfterPhoneSaved());
    EXPECT_FALSE(s.state->busy());
    EXPECT_FALSE(s.state->saved());
    EXPECT_EQ(s.state->errorText(), QStringLiteral("Couldn't save on this phone. Try again."));
    EXPECT_TRUE(s.messages.isEmpty());
    // The card step waits for a successful write.
    EXPECT_TRUE(s.shownWhenCardAsked.isEmpty());
    EXPECT_EQ(s.done, 0);

    // The retry doesn't type again: the number has to survive the failure.
    s.failWrite = false;
    test::await(s.state->sendCardAfterPhoneSaved());
    EXPECT_TRUE(s.state->saved());
    EXPECT_EQ(s.done, 1);
}

TEST(MembersViewsAddPhone, TheCardStepDecidesTheMessage)
{
    struct Case {
        const char* name;
        std::optional<QString> answer;
        bool throws;
        QStringList messages;
    };
    // "unanswered" and "shared" differ only in an unset optional against one holding an empty
    // string; mixing them up would add or lose a message. A card step that throws falls back to
    // the saved message and raises no form error, as the number is already stored.
    const QList<Case> cases{
        {"unanswered", std::nullopt, false, {kSavedMessage}},
        {"shared", QString(), false, {}},
        {"answered", QStringLiteral("Card sent."), false, {QStringLiteral("Card sent.")}},
        {"failed", std::nullopt, true, {kSavedMessage}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PhoneSheet s;
        s.cardAnswer = k.answer;
        s.cardThrows = k.throws;
        s.state->setPhone(QStringLiteral("0944123456"));
        test::await(s.state->sendCardAfterPhoneSaved());
        EXPECT_TRUE(s.state->saved());
        EXPECT_EQ(s.state->errorText(), QString());
        EXPECT_EQ(s.messages, k.messages);
        EXPECT_EQ(s.done, 1);
    }
}

TEST(MembersViewsAddPhone, FormClosedDuringTheSaveStillTellsTheDesk)
{
    PhoneSheet s;
    s.hold = true;
    s.state->setPhone(QStringLiteral("0944 123 456"));
    s.state->saveNow();
    // The form dies with its write suspended, so the rest of the save must run without touching
    // it. The card step then hears that the form is no longer shown, and the done callback is
    // skipped.
    s.state.reset();
    s.release();
    ASSERT_TRUE(test::spinUntil([&] { return !s.messages.isEmpty(); }, 2000));
    EXPECT_EQ(s.updates.size(), 1);
    EXPECT_EQ(s.shownWhenCardAsked, QList<bool>{false});
    EXPECT_EQ(s.messages, QStringList{kSavedMessage});
    EXPECT_EQ(s.done, 0);
}

TEST(MembersViewsAddPhone, AskedForAllowedAndExpiredMembersWithoutANumber)
{
    using R = db::CheckinResult;
    struct Case {
        R result;
        std::optional<QString> phone;
        bool asked;
    };
    // An empty phone counts as none. Frozen and upcoming members aren't asked even without a
    // number.
    const QList<Case> cases{
        {R::allowed, std::nullopt, true}, {R::expired, std::nullopt, true},
        {R::allowed, QString(), true},    {R::allowed, QStringLiteral("+963944123456"), false},
        {R::frozen, std::nullopt, false}, {R::upcoming, std::nullopt, false},
    };
    const frame::GymContext ctx(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.result));
        members::CheckinOutcome o;
        o.result = k.result;
        o.member = members::MemberDetail{};
        o.member->member = memberWithoutPhone();
        o.member->member.phone = k.phone;
        EXPECT_EQ(resultPanelView(o, ctx, true, true, false).showPhonePrompt, k.asked);
        // Never for the check-in role, and not again after "Later".
        EXPECT_FALSE(resultPanelView(o, ctx, true, false, false).showPhonePrompt);
        EXPECT_FALSE(resultPanelView(o, ctx, true, true, true).showPhonePrompt);
    }
}

// Against the real repository: the member's downloaded photo stays, and the outbox
// carries the phone alone.
class MembersViewsAddPhoneRepo : public test::DeskFixture {};

TEST_F(MembersViewsAddPhoneRepo, OnlyThePhoneTravels)
{
    addMember(QStringLiteral("m-1"), QStringLiteral("55"), QStringLiteral("Rami Haddad"), std::nullopt, db::Gender::m);
    // Written straight to the table, past the repository, so that the outbox holds only the form's
    // own change later.
    db::MembersCompanion pulled;
    pulled.photoCachedPath = std::optional<QString>(QStringLiteral("/cache/m-1.jpg"));
    pulled.birthDate = std::optional<QString>(QStringLiteral("1990-05-01"));
    pulled.notes = std::optional<QString>(QStringLiteral("knee"));
    QList<db::SqlValue> idArg;
    idArg.append(db::SqlValue(QStringLiteral("m-1")));
    test::await(database->update(database->members(), pulled, QStringLiteral("id = ?"), idArg));
    const db::MemberRow found = memberRow(QStringLiteral("m-1"));

    AddPhoneSheetState state;
    // The message and card ports stay unset here; the save is expected to complete without them.
    AddPhonePorts p;
    p.update = [this](QString id, korvane::members::MemberEditInput in) {
        return members->update(std::move(id), std::move(in));
    };
    p.country = [] { return QStringLiteral("SY"); };
    p.language = [] { return QStringLiteral("en"); };
    int done = 0;
    state.setUp(
        found, std::move(p), [&done] { ++done; }, [] {});
    state.setPhone(QStringLiteral("0944 123 456"));
    test::await(state.sendCardAfterPhoneSaved());
    ASSERT_TRUE(state.saved()) << state.errorText().toStdString();
    EXPECT_EQ(done, 1);

    const QList<db::PendingOpRow> all = ops();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].type, QStringLiteral("member.update"));
    // Compared as exact text. The form hands over the whole member, so it is the repository that
    // has to cut the edit down to the field that changed.
    EXPECT_EQ(all[0].payload, QStringLiteral(R"({"id":"m-1","phone":"+963944123456"})"));
    const QString countUploads = QStringLiteral("SELECT COUNT(*) AS n FROM photo_uploads");
    const QList<db::ResultRow> uploads = test::await(database->customSelect(countUploads));
    // The edit carries the cached path as its photo; taking that for a new picture would queue an
    // upload here or fill photoLocalPath below.
    EXPECT_EQ(std::get<qint64>(uploads.first().value(QStringLiteral("n"))), 0);
    const db::MemberRow saved = memberRow(QStringLiteral("m-1"));
    EXPECT_EQ(saved.phone, QStringLiteral("+963944123456"));
    EXPECT_EQ(saved.photoCachedPath, QStringLiteral("/cache/m-1.jpg"));
    EXPECT_EQ(saved.photoLocalPath, std::nullopt);
    EXPECT_EQ(saved.birthDate, QStringLiteral("1990-05-01"));
    EXPECT_EQ(saved.notes, QStringLiteral("knee"));
}

}  // namespace
}  // namespace korvane::membersviews
