/*
 * Keeps report answers as JSON texts in the sync_state table, under keys with a common prefix, and
 * reads them back. Each write stores the answer with its time and then prunes, which holds the
 * number of copies to a limit. Reading treats a damaged entry as a missing one, so callers have a
 * single case to handle. The test for failures decides which errors may be answered from a copy.
 */
#include "app/accounts/data/report_cache.h"

#include "app/database/sync_state.h"

#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace korvane::accounts {

namespace {

const QString kCachePrefix = QStringLiteral("reports.cache.");

std::optional<QDateTime> cacheTimeOf(const QJsonObject& entry)
{
    // A missing key gives an undefined value, which is not a string either, so both cases end as
    // none.
    const QJsonValue at = entry.value(QLatin1String("at"));
    if (!at.isString()) {
        return std::nullopt;
    }
    const QDateTime parsed = QDateTime::fromString(at.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed.toUTC();
}

std::optional<QJsonObject> cacheObjectOf(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON that is not an object, such as a list, is refused too.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

// Converting to UTC before formatting makes the text carry its zone, and the format is the one
// cacheTimeOf parses, so milliseconds survive the round trip.
QString cacheTimeText(const QDateTime& at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

QString reportCacheKey(const QString& key)
{
    return kCachePrefix + key;
}

// Rethrowing is the way to get at the type held in an exception_ptr. The pointer must not be null,
// as rethrowing a null one is undefined behaviour.
bool fallsBackToCopy(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const server::ApiException& e) {
        return e.code() == server::ApiErrorCode::network || e.code() == server::ApiErrorCode::server;
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> writeReportCache(db::DbExecutor& database, QString key, QJsonObject data, QDateTime at)
{
    const QJsonObject entry{{QStringLiteral("at"), cacheTimeText(at)}, {QStringLiteral("data"), data}};
    const QString text = QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
    co_await db::writeSyncStateValue(database, reportCacheKey(key), text);
    // Pruning follows the write so that the new entry is counted against the limit as well.
    co_await pruneReportCache(database);
}

QCoro::Task<std::optional<ReportCacheEntry>> readReportCache(db::DbExecutor& database, QString key)
{
    const std::optional<QString> text = co_await db::readSyncStateValue(database, reportCacheKey(key));
    if (!text) {
        co_return std::nullopt;
    }
    const std::optional<QJsonObject> entry = cacheObjectOf(*text);
    if (!entry) {
        co_return std::nullopt;
    }
    const QJsonValue data = entry->value(QLatin1String("data"));
    const std::optional<QDateTime> at = cacheTimeOf(*entry);
    if (!data.isObject() || !at) {
        co_return std::nullopt;
    }
    co_return ReportCacheEntry{*at, data.toObject()};
}

QCoro::Task<void> pruneReportCache(db::DbExecutor& database)
{
    const QString sql = QStringLiteral("SELECT \"key\", \"value\" FROM sync_state WHERE \"key\" LIKE ?");
    QList<db::SqlValue> args;
    // The prefix confines the search to report copies; other values in sync_state are neither
    // counted nor deleted.
    args.append(kCachePrefix + QLatin1Char('%'));
    const QList<db::ResultRow> rows = co_await database.customSelect(sql, args);
    // This return also protects the subtraction further down: the sizes are unsigned, and a count
    // below the limit would wrap around to a huge excess.
    if (rows.size() <= kReportCacheLimit) {
        co_return;
    }
    // Entries whose time does not read count as the oldest.
    const QDateTime unreadable(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    std::vector<std::pair<QDateTime, QString>> dated;
    dated.reserve(static_cast<std::size_t>(rows.size()));
    for (const db::ResultRow& row : rows) {
        const db::SqlValue key = row.value(u"key");
        const db::SqlValue value = row.value(u"value");
        const QString keyText = std::holds_alternative<QString>(key) ? std::get<QString>(key) : QString();
        std::optional<QDateTime> at;
        if (std::holds_alternative<QString>(value)) {
            if (const auto entry = cacheObjectOf(std::get<QString>(value))) {
                at = cacheTimeOf(*entry);
            }
        }
        // Each row adds one element, even when its value does not read, so the size of the list
        // equals the row count checked above.
        dated.emplace_back(at.value_or(unreadable), keyText);
    }
    std::sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // With 43 entries and a limit of 40 the excess is 3, and the loop deletes indexes 0 to 2, the
    // three oldest after the sort.
    const std::size_t excess = dated.size() - kReportCacheLimit;
    for (std::size_t i = 0; i < excess; ++i) {
        const QString where = QStringLiteral("\"key\" = ?");
        QList<db::SqlValue> keyArg;
        keyArg.append(dated[i].second);
        co_await database.deleteWhere(database.database().syncState(), where, keyArg);
    }
}

}  // namespace korvane::accounts
