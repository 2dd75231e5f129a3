// The card status as stored and shown, the confirmation after a send, the text of a failed
// card action, and the wait for a member's change to reach the server.
#include "app/cards/data/card_service.h"
#include "app/sync/core/outbox.h"

#include "support/async_test.h"
#include "support/fake_timer_service.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::cards;
using korvane::test::await;
using korvane::test::spinUntil;

namespace {

// Expected English texts shared by the tests below. kNotLinked doubles as the fallback: a skip
// with no reason, or with one the code doesn't know such as "whatsapp_banned", must read the same.
const QString kNotLinked = QStringLiteral("Not sent: WhatsApp isn't linked.");
const QString kPaused = QStringLiteral("Not sent: automatic sending is paused.");
const QString kDailyCap = QStringLiteral("Sends tomorrow (daily limit reached).");
const QString kFailed = QStringLiteral("Sending failed. Check the phone number, then try again.");
const QString kQueued = QStringLiteral("The card is queued for sending.");

// A time on one fixed day in UTC. The day never varies, so two cases differ just by clock time:
// at(9, 55) is before at(10, 0), and at(10, 5) is after it.
QDateTime at(int h, int m)
{
    return QDateTime(QDate(2026, 12, 16), QTime(h, m), QTimeZone::utc());
}

// Leaving out the error or the time keeps that field empty rather than giving it a default. The
// status line treats a missing time as a case of its own.
server::CardMessage message(QString status, std::optional<QString> error = std::nullopt,
                            std::optional<QDateTime> created = std::nullopt)
{
    server::CardMessage m;
    m.status = std::move(status);
    m.error = std::move(error);
    m.createdAt = created;
    return m;
}

// The match is exact and case-sensitive. "delivered" folds into sent, while an empty, unknown or
// upper-case answer ends as pending, so an unexpected word is never stored as sent or failed.
TEST(CardStatus, AnswersAreStoredAsOneOfTheKnownStates)
{
    const struct {
        const char* answered;
        db::CardStatus stored;
    } cases[] = {
        {"sent", db::CardStatus::sent},       {"delivered", db::CardStatus::sent},  {"failed", db::CardStatus::failed},
        {"skipped", db::CardStatus::skipped}, {"pending", db::CardStatus::pending}, {"queued", db::CardStatus::pending},
        {"", db::CardStatus::pending},        {"SENT", db::CardStatus::pending},
    };
    for (const auto& c : cases) EXPECT_EQ(storedCardStatus(QString::fromLatin1(c.answered)), c.stored) << c.answered;
}

// The row's status picks the line, unless the last message is a skip that isn't older than the
// row's send. With a send at 10:00, a skip at 10:05 wins and one at 09:55 loses. If either time is
// missing, the skip wins. A last message with another status changes nothing: a failed row stays
// failed even when a "sent" message from 10:05 is known.
TEST(CardStatus, LineFollowsTheRowUnlessALaterSkipIsKnown)
{
    // UTC matches the zone of at(), so 10:00 isn't shifted when it is formatted.
    const frame::GymContext context(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
    // Built with the same formatter the context gives the code under test, so the cases pin the
    // "Sent " prefix and the chosen time, not the date format.
    const QString sentAtTen = QStringLiteral("Sent ") + context.formatDateTime(at(10, 0));
    using S = db::CardStatus;
    const struct {
        const char* name;
        S status;
        std::optional<QDateTime> sentAt;
        // The reason kept on the row. For a skipped row it comes before the reason in the last
        // message, which is used when the row has none; kNotLinked follows when neither has one.
        std::optional<QString> error;
        std::optional<server::CardMessage> last;
        CardLineColor color;
        QString text;
    } cases[] = {
        {"never sent", S::none, {}, {}, {}, CardLineColor::muted, QStringLiteral("Not sent to the member yet.")},
        {"pending", S::pending, {}, {}, {}, CardLineColor::warning, QStringLiteral("Sending…")},
        {"sent with a time", S::sent, at(10, 0), {}, {}, CardLineColor::success, sentAtTen},
        {"sent without a time", S::sent, {}, {}, {}, CardLineColor::success, QStringLiteral("Card sent.")},
        {"failed", S::failed, {}, {}, {}, CardLineColor::error, kFailed},
        {"a skip at 10:05 beats a send at 10:00",
         S::sent,
         at(10, 0),
         {},
         message("skipped", QStringLiteral("whatsapp_paused"), at(10, 5)),
         CardLineColor::warning,
         kPaused},
        {"a skip at 09:55 does not",
         S::sent,
         at(10, 0),
         {},
         message("skipped", QStringLiteral("whatsapp_paused"), at(9, 55)),
         CardLineColor::success,
         sentAtTen},
        {"a skip without a time counts as newer",
         S::sent,
         at(10, 0),
         {},
         message("skipped", QStringLiteral("whatsapp_daily_cap")),
         CardLineColor::warning,
         kDailyCap},
        {"a later sent message is not a skip",
         S::failed,
         {},
         {},
         message("sent", {}, at(10, 5)),
         CardLineColor::error,
         kFailed},
        {"a skip on a row never sent",
         S::none,
         {},
         {},
         message("skipped", {}, at(9, 0)),
         CardLineColor::warning,
         kNotLinked},
        {"skipped: the row's reason first",
         S::skipped,
         {},
         QStringLiteral("whatsapp_daily_cap"),
         message("skipped", QStringLiteral("whatsapp_paused")),
         CardLineColor::warning,
         kDailyCap},
        {"skipped without a reason: the message's",
         S::skipped,
         {},
         {},
         message("skipped", QStringLiteral("whatsapp_paused")),
         CardLineColor::warning,
         kPaused},
        {"skipped with no reason anywhere", S::skipped, {}, {}, {}, CardLineColor::warning, kNotLinked},
        {"an unknown reason",
         S::skipped,
         {},
         QStringLiteral("whatsapp_banned"),
         {},
         CardLineColor::warning,
         kNotLinked},
    };
    for (const auto& c : cases) {
        // The last argument picks the language: true gives the English texts, false the Arabic
        // ones.
        const CardStatusLine line = cardSendStatusLine(c.status, c.sentAt, c.error, c.last, context, true);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.color, c.color) << c.name;
        // The icon just has to be there; which one it is stays free to change.
        EXPECT_FALSE(line.icon.isEmpty()) << c.name;
    }
    // Arabic texts come from the same rules.
    EXPECT_EQ(cardSendStatusLine(S::skipped, {}, QStringLiteral("whatsapp_daily_cap"), {}, context, false).text,
              QStringLiteral("تُرسل غداً (بلغنا السقف اليومي)."));
}

// Unlike the status line, this reads the server's status word itself, with no row and no times to
// weigh against it. A skip is told apart by its reason, so the user learns why nothing went out.
TEST(CardStatus, ConfirmationFollowsTheRawAnswer)
{
    const struct {
        const char* status;
        std::optional<QString> error;
        QString text;
    } cases[] = {
        {"sent", {}, QStringLiteral("Card sent.")},
        {"delivered", {}, QStringLiteral("Card sent.")},
        {"pending", {}, kQueued},
        {"skipped", QStringLiteral("whatsapp_daily_cap"), kDailyCap},
        {"skipped", QStringLiteral("whatsapp_paused"), kPaused},
        {"skipped", {}, kNotLinked},
        // A failed send is not confirmed as sent, and a status the desk does not know
        // reads as queued, as it is stored.
        {"failed", {}, kFailed},
        {"queued", {}, kQueued},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cardSendConfirmation(message(QString::fromLatin1(c.status), c.error), true), c.text) << c.status;
    }
}

// Two failures get a text of their own: no network, and a validation error on the "phone" field.
// Other server errors show the message they carry, and the generic text covers an empty message.
// An exception that isn't from the server also gets the generic text, so its internal wording
// ("disk") never reaches the user.
TEST(CardStatus, FailedActionTexts)
{
    using server::ApiErrorCode;
    using server::ApiException;
    const QString generic = QStringLiteral("That didn't work. Try again in a moment.");
    const struct {
        const char* name;
        // An exception_ptr lets one table hold both ApiException and std::runtime_error without
        // losing the concrete type.
        std::exception_ptr error;
        QString text;
    } cases[] = {
        {"offline", std::make_exception_ptr(ApiException(ApiErrorCode::network, QStringLiteral("x"))),
         QStringLiteral("No internet connection. Sending needs internet; sharing works without it.")},
        {"no phone",
         std::make_exception_ptr(ApiException(ApiErrorCode::validationFailed, QStringLiteral("Invalid"),
                                              QJsonObject{{"phone", QJsonArray{"missing"}}}, 422)),
         QStringLiteral("Add a phone number to the member to send the card.")},
        {"another field: the server's message",
         std::make_exception_ptr(ApiException(ApiErrorCode::validationFailed, QStringLiteral("Invalid"),
                                              QJsonObject{{"name", QJsonArray{"x"}}}, 422)),
         QStringLiteral("Invalid")},
        {"a server error with its message",
         std::make_exception_ptr(ApiException(ApiErrorCode::server, QStringLiteral("Down for upkeep"))),
         QStringLiteral("Down for upkeep")},
        {"no message", std::make_exception_ptr(ApiException(ApiErrorCode::forbidden)), generic},
        {"not a server failure", std::make_exception_ptr(std::runtime_error("disk")), generic},
    };
    for (const auto& c : cases) EXPECT_EQ(cardErrorMessage(c.error, true), c.text) << c.name;
    EXPECT_EQ(cardErrorMessage(std::make_exception_ptr(std::runtime_error("disk")), false),
              QStringLiteral("تعذّر إتمام العملية. حاول مرة أخرى بعد قليل."));
}

// ---- The wait ------------------------------------------------------------------------

class MemberSyncWait : public ::testing::Test {
protected:
    // A new database file for each test, so no queued operation carries over from one test to the
    // next.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")));
    }
    void TearDown() override { await(database->close()); }

    // The key is the payload field that holds the member's id. The wait looks under "id", so
    // passing another key gives an operation that mentions the member without holding the wait.
    // Returns the operation's id, which reject() needs.
    QString queue(const QString& type, const QString& memberId, const QString& key = QStringLiteral("id"))
    {
        sync::OutboxPayload payload;
        payload.add(key, memberId);
        payload.add(QStringLiteral("name"), QStringLiteral("Ziad"));
        return await(sync::appendOutboxOp(*database, payload, 7, type));
    }
    // Changes the state and leaves the row in place, so a wait that checked just for the row's
    // existence would still be held.
    void reject(const QString& opId)
    {
        QList<db::SqlValue> args{db::SqlValue(opId)};
        await(database->customUpdate(QStringLiteral("UPDATE pending_ops SET state = 'rejected' WHERE op_id = ?"), args,
                                     {QStringLiteral("pending_ops")}));
    }

    // Runs the wait on the fake clock; gives its answer and the fake time it took.
    std::pair<bool, qint64> wait(const QString& memberId)
    {
        std::optional<bool> answer;
        int syncs = 0;
        // The lambda captures nothing on purpose. Its closure is a temporary that dies at the end
        // of this statement while the coroutine may still be suspended, but parameters live on in
        // the coroutine's frame. The id is passed by value for the same reason; answer and syncs
        // are locals of wait() and must outlive the coroutine.
        [](auto* self, QString id, std::optional<bool>& out, int& syncs) -> QCoro::Task<> {
            out = co_await waitUntilMemberSynced(
                *self->database, self->timers, [&syncs] { ++syncs; }, id);
        }(this, memberId, answer, syncs);
        // The cap of 40 steps is above the 25 looks expected, so a wait that runs too long shows
        // up as a wrong count instead of a hang.
        for (int step = 0; step < 40 && !answer; ++step) {
            // Advance the clock only once a timer is set. Advancing while the database query is
            // still running would use up fake time that no pause is waiting for, and the counts
            // would drift.
            if (!spinUntil([&] { return answer.has_value() || timers.activeCount() > 0; })) break;
            if (answer) break;
            ++looks;
            // One step equals one pause of the wait, so looks and the clock move together.
            timers.advance(250);
        }
        spinUntil([&] { return answer.has_value(); });
        // However many looks it takes, a wait asks for a sync exactly once.
        EXPECT_EQ(syncs, 1);
        return {answer.value_or(true), timers.now()};
    }

    // Declared before the database so that it is destroyed after it: the directory goes once the
    // database object is gone.
    QTemporaryDir dir;
    std::unique_ptr<db::AppDatabase> database;
    // One clock for the whole test. It isn't set back between waits, so a later wait starts at the
    // time the earlier one reached.
    test::FakeTimerService timers;
    int looks = 0;  // pauses between looks
};

// The sync callback here just counts, so the operation stays pending and the wait has to give up
// by itself with false. The last look is also followed by a pause, hence 25 × 250 = 6250 and not
// 6000.
TEST_F(MemberSyncWait, APendingChangeHoldsTheWaitForTwentyFiveLooks)
{
    queue(sync::op::memberUpdate, QStringLiteral("m-1"));
    const auto [synced, took] = wait(QStringLiteral("m-1"));
    EXPECT_FALSE(synced);
    EXPECT_EQ(looks, 25);  // looks at 0, 250 … 6000 ms, each followed by a pause
    EXPECT_EQ(took, 6250);
}

// To hold the wait, an operation must be pending and carry exactly this id under "id". The odd ids
// guard the text match: as an unescaped LIKE pattern, "%" would match any id and "m_1" would match
// "m-1", while a match without the opening boundary would find "m-1" inside "am-1".
TEST_F(MemberSyncWait, OnlyTheMembersOwnPendingOperationsHoldIt)
{
    const struct {
        const char* name;
        QString queuedFor;
        QString key;
        bool rejected;
        QString waitedFor;
    } cases[] = {
        {"a rejected operation", QStringLiteral("m-1"), QStringLiteral("id"), true, QStringLiteral("m-1")},
        {"another member", QStringLiteral("m-2"), QStringLiteral("id"), false, QStringLiteral("m-1")},
        {"the member named by another key", QStringLiteral("m-1"), QStringLiteral("member_id"), false,
         QStringLiteral("m-1")},
        {"\"%\" is no wildcard", QStringLiteral("m-1"), QStringLiteral("id"), false, QStringLiteral("%")},
        {"\"_\" is no wildcard", QStringLiteral("m-1"), QStringLiteral("id"), false, QStringLiteral("m_1")},
        {"an id that ends another", QStringLiteral("am-1"), QStringLiteral("id"), false, QStringLiteral("m-1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database. Without this, the pending "m-1" left by the wildcard cases
        // would hold the last case, which waits for "m-1" too.
        await(database->customUpdate(QStringLiteral("DELETE FROM pending_ops"), {}, {QStringLiteral("pending_ops")}));
        const QString op = queue(sync::op::memberCreate, c.queuedFor, c.key);
        if (c.rejected) reject(op);
        // wait() adds to this count and never clears it.
        looks = 0;
        // wait() returns the clock's reading, not a duration, so "no time passed" means equal to
        // this value.
        const qint64 started = timers.now();
        const auto [synced, took] = wait(c.waitedFor);
        EXPECT_TRUE(synced);
        EXPECT_EQ(took, started);  // at once, without a pause
        EXPECT_EQ(looks, 0);
    }
    // And an id with "%" or "_" still finds its own operation.
    for (const QString& id : {QStringLiteral("m%1"), QStringLiteral("m_1")}) {
        // Needed here as well: "m_1" read as a pattern would match the "m%1" left from the round
        // before, and the check could pass for the wrong reason.
        await(database->customUpdate(QStringLiteral("DELETE FROM pending_ops"), {}, {QStringLiteral("pending_ops")}));
        queue(sync::op::memberUpdate, id);
        EXPECT_FALSE(wait(id).first) << id.toStdString();
    }
}

}  // namespace
