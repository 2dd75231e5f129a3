#pragma once
// The pull half of a sync pass: pages of the server's changes after the stored cursor,
// each page and its cursor stored in one transaction. Rows that an unsent operation
// refers to keep their local version.
#include "app/sync/engine/push_pass.h"

#include <QSet>

namespace korvane::sync {

constexpr int kPullLimit = 500;

QCoro::Task<void> runPullLoop(SyncContext& ctx);

// The ids that pending outbox operations refer to.
QCoro::Task<QSet<QString>> pendingRowIds(db::DbExecutor& db);

// The statements that write one page; throws, before anything is written, when a row
// breaks the rules (a required field missing or of the wrong kind, a bad date).
db::Batch pullPageStatements(const QMap<QString, QList<QJsonObject>>& data, const QSet<QString>& pendingIds,
                             const QDateTime& now);

// Writes one page and, when it has one, its next cursor, in one transaction.
QCoro::Task<void> storePullPage(db::AppDatabase& db, const server::PullResponse& page, const QSet<QString>& pendingIds,
                                const QDateTime& now);

}  // namespace korvane::sync
