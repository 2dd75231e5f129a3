/*
 * Carries a card from the desk to the server and turns the outcome into what the desk shows.
 * Server calls come first and the local row is written from the answer, so a request that throws
 * leaves the database as it was. The status words of the server are folded into the stored
 * CardStatus, and the status line is later built from that status together with the last card
 * message. waitUntilMemberSynced is a separate step for callers that must not go on before the
 * member's own change has left the outbox.
 */
#include "app/cards/data/card_service.h"

#include "app/cards/data/card_texts.h"
#include "app/frame/frame_providers.h"
#include "app/server/server_providers.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <coroutine>

namespace korvane::cards {

using db::CardStatus;
using db::SqlValue;

CardService::CardService(db::AppDatabase& database, server::ApiClient& api) : db_(&database), api_(&api) {}

const frame::Provider<CardService> cardServiceProvider{
    "cardServiceProvider", [](frame::ProviderContainer& c) {
        return std::make_unique<CardService>(c.read(frame::appDatabaseProvider), c.read(server::apiClientProvider));
    }};

LastCardMessage::LastCardMessage(CardService& service, QString memberId)
    : service_(service), memberId_(std::move(memberId))
{
    reload();
}

void LastCardMessage::reload()
{
    // The lambda takes its values as parameters, which the coroutine frame keeps; captures would
    // die with the temporary lambda at the end of this statement while the request is still
    // running.
    run([](CardService& service, QString id) -> QCoro::Task<std::optional<server::CardMessage>> {
        try {
            co_return co_await service.lastMessage(id);
        } catch (...) {
            co_return std::nullopt;
        }
    }(service_, memberId_));
}

const frame::ProviderFamily<LastCardMessage, QString> lastCardMessageProvider{
    "lastCardMessageProvider", [](frame::ProviderContainer& c, const QString& memberId) {
        return std::make_unique<LastCardMessage>(c.read(cardServiceProvider), memberId);
    }};

// Folds delivered into sent. An unknown or empty word becomes pending, so a status this desk has
// no name for can still be stored.
CardStatus storedCardStatus(const QString& status)
{
    if (status == QLatin1String("sent") || status == QLatin1String("delivered")) return CardStatus::sent;
    if (status == QLatin1String("failed")) return CardStatus::failed;
    if (status == QLatin1String("skipped")) return CardStatus::skipped;
    return CardStatus::pending;
}

QCoro::Task<server::CardMessage> CardService::sendCard(QString memberId)
{
    // The objects this call started with, whatever happens to the caller meanwhile.
    db::AppDatabase* database = db_;
    const server::CardMessage answer = co_await api_->sendMemberCard(memberId);
    const CardStatus stored = storedCardStatus(answer.status);
    db::MembersCompanion row;
    row.cardStatus = stored;
    row.cardError = stored == CardStatus::skipped ? answer.error : std::nullopt;
    // Only a sent card gets a time; this PC's clock in UTC stands in when the answer carries none.
    if (stored == CardStatus::sent) {
        const QDateTime at = answer.sentAt ? *answer.sentAt : QDateTime::currentDateTimeUtc();
        row.cardSentAt = std::optional<db::DateTime>(db::DateTime::fromQDateTime(at.toUTC()));
    }
    QList<SqlValue> args;
    args.append(SqlValue(memberId));
    const QString where = QStringLiteral("id = ?");
    co_await database->update(database->members(), row, where, args);
    co_return answer;
}

QCoro::Task<std::optional<server::CardMessage>> CardService::lastMessage(QString memberId)
{
    co_return co_await api_->lastCardMessage(std::move(memberId));
}

QCoro::Task<server::Gym> CardService::saveSettings(server::CardSettings settings)
{
    db::AppDatabase* database = db_;
    // What gets stored is the server's version of the settings, not the one passed in, and the row
    // is picked by the id in the answer.
    const server::Gym gym = co_await api_->updateCardSettings(std::move(settings));
    db::GymsCompanion row;
    row.settings = QString::fromUtf8(QJsonDocument(gym.settings.toJson()).toJson(QJsonDocument::Compact));
    QList<SqlValue> args;
    args.append(SqlValue(gym.id));
    const QString where = QStringLiteral("id = ?");
    co_await database->update(database->gyms(), row, where, args);
    co_return gym;
}

QCoro::Task<server::Gym> CardService::uploadLogo(QString filePath)
{
    co_return co_await api_->uploadGymLogo(std::move(filePath));
}

// ---- The wait for a member's change to reach the server --------------------------------

QString pendingMemberOpCondition()
{
    return QStringLiteral("instr(payload, ?) > 0");
}

// For m1 this gives "id":"m1". The closing quote keeps m12 from matching, and the opening one
// keeps a key such as "memberId" from matching.
QString memberIdPair(const QString& memberId)
{
    // As the outbox writes it: compact JSON, the id as a JSON text.
    return QStringLiteral("\"id\":") + db::compactJsonText(QJsonValue(memberId));
}

namespace {

// Resumes the coroutine `ms` later on the given timers, from the event loop rather than
// inside the timer's own callback (the handle dies with the pause).
struct TimerPause {
    frame::TimerService& timers;
    int ms;
    // Shared: the awaiter may be copied; the timer lives until the pause is over.
    std::shared_ptr<std::unique_ptr<frame::TimerHandle>> handle =
        std::make_shared<std::unique_ptr<frame::TimerHandle>>();

    // Never ready, so each pause gives the event loop a turn, even one of 0 ms.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        *handle = timers.singleShot(
            ms, [waiting] { QTimer::singleShot(0, QCoreApplication::instance(), [waiting] { waiting.resume(); }); });
    }
    void await_resume() const noexcept {}
};

constexpr int kSyncLookEveryMs = 250;
constexpr int kSyncWaitLimitMs = 6000;

}  // namespace

QCoro::Task<bool> waitUntilMemberSynced(db::AppDatabase& database, frame::TimerService& timers,
                                        std::function<void()> syncNow, QString memberId)
{
    // The first look follows at once, so a member with nothing pending gets true without a pause.
    // Rows in a state other than pending do not hold the wait up.
    if (syncNow) syncNow();
    const QString sql = QStringLiteral("SELECT 1 FROM pending_ops WHERE state = 'pending' AND ")
                        + pendingMemberOpCondition() + QStringLiteral(" LIMIT 1");
    QList<SqlValue> args;
    args.append(SqlValue(memberIdPair(memberId)));
    // Counts pauses, not clock time, so slow queries lengthen the wait. The look at 6000 is the
    // last, and its pause still runs before false is given.
    for (int waited = 0; waited <= kSyncWaitLimitMs; waited += kSyncLookEveryMs) {
        const QList<db::ResultRow> rows = co_await database.customSelect(sql, args);
        if (rows.isEmpty()) co_return true;
        TimerPause pause{timers, kSyncLookEveryMs};
        co_await pause;
    }
    co_return false;
}

// ---- Texts -------------------------------------------------------------------------

QString colorRoleName(CardLineColor color)
{
    switch (color) {
    case CardLineColor::muted:
        return QStringLiteral("muted");
    case CardLineColor::warning:
        return QStringLiteral("warning");
    case CardLineColor::success:
        return QStringLiteral("success");
    case CardLineColor::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enumerators, which the switch lets through.
    return QStringLiteral("muted");
}

// An empty optional equals no string, so a missing reason falls to the last line together with
// unknown ones.
CardStatusLine cardSkipReasonLine(const std::optional<QString>& reason, bool english)
{
    if (reason == QStringLiteral("whatsapp_daily_cap"))
        return {CardLineColor::warning, QStringLiteral("schedule"), texts::skipDailyCap.pick(english)};
    if (reason == QStringLiteral("whatsapp_paused"))
        return {CardLineColor::warning, QStringLiteral("block"), texts::skipPaused.pick(english)};
    return {CardLineColor::warning, QStringLiteral("whatsapp"), texts::skipNotLinked.pick(english)};
}

CardStatusLine cardSendStatusLine(CardStatus status, const std::optional<QDateTime>& sentAt,
                                  const std::optional<QString>& error,
                                  const std::optional<server::CardMessage>& lastMessage,
                                  const frame::GymContext& context, bool english)
{
    // A skip after an earlier successful send must win over the sent time on the row. Sent at
    // 10:00 and skipped at 10:05 shows the skip reason; skipped at 09:50 shows the sent line. If
    // either time is missing, the skip counts as newer.
    const bool newerSkip = lastMessage && lastMessage->status == QLatin1String("skipped")
                           && (!sentAt || !lastMessage->createdAt || *lastMessage->createdAt > *sentAt);
    // The row's own reason comes first; the last message's is used only when the row has none.
    if (status == CardStatus::skipped)
        return cardSkipReasonLine(error ? error : (lastMessage ? lastMessage->error : std::nullopt), english);
    if (newerSkip) return cardSkipReasonLine(lastMessage->error, english);
    switch (status) {
    case CardStatus::none:
        return {CardLineColor::muted, QStringLiteral("send"), texts::notSentYet.pick(english)};
    case CardStatus::pending:
        return {CardLineColor::warning, QStringLiteral("schedule"), texts::sending.pick(english)};
    case CardStatus::sent:
        return {
            CardLineColor::success, QStringLiteral("done-all"),
            sentAt ? texts::sentPrefix.pick(english) + context.formatDateTime(*sentAt) : texts::cardSent.pick(english)};
    // A skipped row has already returned above, so of these two only failed gets here and on to
    // the error line.
    case CardStatus::failed:
    case CardStatus::skipped:
        break;
    }
    return {CardLineColor::error, QStringLiteral("error-circle"), texts::sendFailed.pick(english)};
}

QString cardSendConfirmation(const server::CardMessage& answer, bool english)
{
    const QString& s = answer.status;
    if (s == QLatin1String("skipped")) return cardSkipReasonLine(answer.error, english).text;
    if (s == QLatin1String("sent") || s == QLatin1String("delivered")) return texts::cardSent.pick(english);
    if (s == QLatin1String("failed")) return texts::sendFailed.pick(english);
    // "pending", and a status this desk does not know: it is stored as pending too.
    return texts::queued.pick(english);
}

// The most specific text wins: no connection, then a validation error about the phone, then the
// server's own message, then a general one. A null pointer and exceptions of other types also end
// at the general text.
QString cardErrorMessage(const std::exception_ptr& error, bool english)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const server::ApiException& e) {
        if (e.code() == server::ApiErrorCode::network) return texts::sendNeedsInternet.pick(english);
        if (e.code() == server::ApiErrorCode::validationFailed && e.details().contains(QStringLiteral("phone")))
            return texts::addPhoneToSend.pick(english);
        if (e.message() && !e.message()->isEmpty()) return *e.message();
        return texts::actionFailed.pick(english);
    } catch (...) {
    }
    return texts::actionFailed.pick(english);
}

}  // namespace korvane::cards
