#pragma once
// The push half of a sync pass: the outbox goes out in batches of 200, oldest first,
// and the server's answer for each operation is applied in one transaction per batch.
#include "app/server/api_client.h"
#include "app/sync/engine/sync_result.h"

#ifndef Q_MOC_RUN
#include "app/database/app_database.h"
#endif

#include <QJsonObject>
#include <stdexcept>

namespace korvane::sync {

// The server broke the protocol in a way that would otherwise loop forever, or sent
// values of the wrong kind. Not an ApiException: the pass ends as a server failure.
class SyncProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one pass needs of the app.
struct SyncContext {
    db::AppDatabase& db;
    server::ApiClient& api;
    std::function<QCoro::Task<QString>()> deviceId;
    SyncClock clock;
};

constexpr int kPushBatchSize = 200;

// Sends every pending operation; ApiException and read failures reach the caller.
QCoro::Task<void> runPushLoop(SyncContext& ctx);

// The statements that apply one answer to the batch it answers; throws, before
// anything is written, when a value has the wrong kind.
db::Batch pushResultStatements(const db::AppDatabase& db, const QList<db::PendingOpRow>& batch,
                               const server::PushResponse& response, const QDateTime& now);
void addServerEcho(db::Batch& b, const db::AppDatabase& db, const QString& type, const QJsonObject& payload,
                   const QJsonObject& adjusted, const QDateTime& now);

// Runs the statements of one answer in one transaction.
QCoro::Task<void> applyPushResults(db::AppDatabase& db, const QList<db::PendingOpRow>& batch,
                                   const server::PushResponse& response, const QDateTime& now);

// Stores server minus device time in whole milliseconds as "server_time_offset_ms".
QCoro::Task<void> storeServerOffset(db::AppDatabase& db, const QDateTime& serverTime, const QDateTime& deviceNow);

// Shared readers of answer values.
namespace wire {
// An ISO-8601 text as the stored form of a UTC instant; throws SyncProtocolError.
QString storedInstant(const QString& text);
db::SqlValue text(const QString& s);
db::SqlValue null();
}  // namespace wire

}  // namespace korvane::sync
