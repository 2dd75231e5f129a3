#pragma once
// The last good answer of each report, kept in sync_state, and the loader that asks the
// server when it can and falls back to that copy when it cannot.
//
// A copy is used in two cases only: the device is offline and a copy exists (nothing is
// sent), or the request failed for want of a network or on the server's side. Any other
// refusal (forbidden, validation, ...) reaches the caller even when a copy exists.
#include "app/database/app_database.h"
#include "app/server/api_client.h"
#include "app/server/api_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace korvane::accounts {

template <typename T>
struct CachedReport {
    T data;
    QDateTime at;  // UTC, when the server's answer arrived
    bool fromCache = false;

    bool operator==(const CachedReport&) const = default;
};

// The server, the local database, whether the device is online (asked at call time) and
// the device clock that stamps fresh answers.
class ReportsRepository : public std::enable_shared_from_this<ReportsRepository> {
public:
    ReportsRepository(server::ApiClient& api, db::AppDatabase& database, std::function<bool()> isOnline,
                      std::function<QDateTime()> now)
        : api_(&api), database_(&database), isOnline_(std::move(isOnline)), now_(std::move(now))
    {
    }

    server::ApiClient& api() const { return *api_; }
    db::AppDatabase& database() const { return *database_; }
    bool isOnline() const { return isOnline_(); }
    QDateTime now() const { return now_().toUTC(); }

private:
    server::ApiClient* api_;
    db::AppDatabase* database_;
    std::function<bool()> isOnline_;
    std::function<QDateTime()> now_;
};

inline constexpr int kReportCacheLimit = 40;

// "reports.cache." + key.
QString reportCacheKey(const QString& key);

struct ReportCacheEntry {
    QDateTime at;
    QJsonObject data;
};

// Stores {"at", "data"} under the key, then prunes.
QCoro::Task<void> writeReportCache(db::DbExecutor& database, QString key, QJsonObject data, QDateTime at);
// None for a missing entry and for one that does not read (not JSON, no object "data",
// no readable "at").
QCoro::Task<std::optional<ReportCacheEntry>> readReportCache(db::DbExecutor& database, QString key);
// Keeps the newest kReportCacheLimit entries; an entry without a readable "at" goes first.
QCoro::Task<void> pruneReportCache(db::DbExecutor& database);

// Whether a failed request may be answered from the saved copy.
bool fallsBackToCopy(const std::exception_ptr& failure);

namespace detail {
template <typename T>
QCoro::Task<std::optional<CachedReport<T>>> readCopy(db::DbExecutor& database, QString key,
                                                     std::function<T(const QJsonObject&)> fromJson)
{
    const std::optional<ReportCacheEntry> entry = co_await readReportCache(database, std::move(key));
    if (!entry) {
        co_return std::nullopt;
    }
    try {
        co_return CachedReport<T>{fromJson(entry->data), entry->at, true};
    } catch (...) {
        // A copy that no longer matches its model counts as none.
        co_return std::nullopt;
    }
}
}  // namespace detail

template <typename T>
QCoro::Task<CachedReport<T>> loadCachedReport(QString key, std::function<QCoro::Task<T>()> fetch,
                                              std::function<QJsonObject(const T&)> toJson,
                                              std::function<T(const QJsonObject&)> fromJson,
                                              std::shared_ptr<ReportsRepository> repository)
{
    db::AppDatabase& database = repository->database();
    if (!repository->isOnline()) {
        std::optional<CachedReport<T>> copy = co_await detail::readCopy<T>(database, key, fromJson);
        if (copy) {
            co_return std::move(*copy);
        }
    }
    std::exception_ptr failure;
    try {
        T report = co_await fetch();
        const QDateTime at = repository->now();
        const QJsonObject data = toJson(report);
        co_await writeReportCache(database, key, data, at);
        co_return CachedReport<T>{std::move(report), at, false};
    } catch (const server::ApiException&) {
        failure = std::current_exception();
    }
    if (fallsBackToCopy(failure)) {
        std::optional<CachedReport<T>> copy = co_await detail::readCopy<T>(database, key, fromJson);
        if (copy) {
            co_return std::move(*copy);
        }
    }
    std::rethrow_exception(failure);
}

// A list report, cached as {"items": [row, ...]}.
template <typename Row>
QCoro::Task<CachedReport<QList<Row>>> loadCachedReportList(QString key, std::function<QCoro::Task<QList<Row>>()> fetch,
                                                           std::function<QJsonObject(const Row&)> itemToJson,
                                                           std::function<Row(const QJsonObject&)> itemFromJson,
                                                           std::shared_ptr<ReportsRepository> repository)
{
    std::function<QJsonObject(const QList<Row>&)> toJson = [itemToJson](const QList<Row>& rows) {
        QJsonArray items;
        for (const Row& row : rows) {
            items.append(itemToJson(row));
        }
        return QJsonObject{{QStringLiteral("items"), items}};
    };
    std::function<QList<Row>(const QJsonObject&)> fromJson = [itemFromJson](const QJsonObject& cached) {
        QList<Row> rows;
        const QJsonValue items = cached.value(QLatin1String("items"));
        if (items.isUndefined()) {
            return rows;
        }
        if (!items.isArray()) {
            throw std::runtime_error("items: expected a list");
        }
        for (const QJsonValue& item : items.toArray()) {
            if (!item.isObject()) {
                throw std::runtime_error("items: expected objects");
            }
            rows.append(itemFromJson(item.toObject()));
        }
        return rows;
    };
    co_return co_await loadCachedReport<QList<Row>>(std::move(key), std::move(fetch), std::move(toJson),
                                                    std::move(fromJson), std::move(repository));
}

}  // namespace korvane::accounts
