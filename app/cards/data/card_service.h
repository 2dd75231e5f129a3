#pragma once
// Sending a member's card and what the desk shows about it: the send and the last card
// message on the server, the card columns of the local member row, the server calls of
// the card settings, the wait for a member's change to reach the server, and the texts
// of the status line, the confirmation and a failed card action.
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"
#include "app/frame/timers.h"
#include "app/server/api_client.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/database/app_database.h"
#endif

namespace korvane::cards {

class CardService {
public:
    CardService(db::AppDatabase& database, server::ApiClient& api);

    // Asks the server to send the card, then stores the answer on the member's row.
    // A failed request propagates and writes nothing.
    QCoro::Task<server::CardMessage> sendCard(QString memberId);
    QCoro::Task<std::optional<server::CardMessage>> lastMessage(QString memberId);
    // PATCH of the gym's card settings, then the local gyms row's settings from the answer.
    QCoro::Task<server::Gym> saveSettings(server::CardSettings settings);
    QCoro::Task<server::Gym> uploadLogo(QString filePath);

    db::AppDatabase& database() const { return *db_; }

private:
    db::AppDatabase* db_;
    server::ApiClient* api_;
};

extern const frame::Provider<CardService> cardServiceProvider;

// A member's last card message on the server; none after any failure (no connection, a
// server error, an unreadable answer), so the status line then rests on the member row.
class LastCardMessage : public frame::AsyncState<std::optional<server::CardMessage>> {
public:
    LastCardMessage(CardService& service, QString memberId);
    // Asks again; screens call it after every send.
    void reload();

private:
    CardService& service_;
    QString memberId_;
};
extern const frame::ProviderFamily<LastCardMessage, QString> lastCardMessageProvider;

// The stored status for the status the server answered.
db::CardStatus storedCardStatus(const QString& status);

// The condition on pending_ops that finds operations carrying the member as their "id",
// bound as its one argument (memberIdPair); instr() so the id is matched as written.
QString pendingMemberOpCondition();
QString memberIdPair(const QString& memberId);

// True when no outbox operation of the member is pending; otherwise looks again every
// 250 ms and gives false once 6 s have passed (25 looks). Calls `syncNow` once first.
QCoro::Task<bool> waitUntilMemberSynced(db::AppDatabase& database, frame::TimerService& timers,
                                        std::function<void()> syncNow, QString memberId);

enum class CardLineColor { muted, warning, success, error };

struct CardStatusLine {
    CardLineColor color = CardLineColor::muted;
    QString icon;
    QString text;
    bool operator==(const CardStatusLine&) const = default;
};

QString colorRoleName(CardLineColor color);

CardStatusLine cardSkipReasonLine(const std::optional<QString>& reason, bool english);
CardStatusLine cardSendStatusLine(db::CardStatus status, const std::optional<QDateTime>& sentAt,
                                  const std::optional<QString>& error,
                                  const std::optional<server::CardMessage>& lastMessage,
                                  const frame::GymContext& context, bool english);
QString cardSendConfirmation(const server::CardMessage& answer, bool english);
QString cardErrorMessage(const std::exception_ptr& error, bool english);

}  // namespace korvane::cards
