// The report answers, their cached forms and the report cache's entries.
#include "fuzz/targets/fuzz_support.h"
#include "fuzz/targets/round_trip.h"

#include "app/accounts/data/report_cache.h"
#include "app/database/app_database.h"
#include "app/database/sync_state.h"
#include "app/server/report_models.h"
#include "support/async_test.h"

using namespace korvane;
using namespace korvane::server;

namespace {

// The two readings are judged differently. An answer that fails with the format error is just bad
// input and ends the run; once it has been read, its written form has to read back through
// T::fromJson, the reader for the cached form, or the property is broken.
template <typename T>
void cachedForm(const char* name, const std::function<T()>& fromAnswer)
{
    std::optional<T> first;
    if (!fuzz::readsOrFormatError(name, [&] { first.emplace(fromAnswer()); })) return;
    fuzz::writesBack<T>(name, *first, [](const QJsonObject& o) { return T::fromJson(o); });
}

// An entry of the report cache as stored text: it reads as an entry or as none, and the
// data of an entry goes through the cached forms' readers.
void cacheEntry(const QByteArray& text)
{
    db::AppDatabase& database = fuzz::scratchDatabase();
    const QString key = QStringLiteral("fuzz");
    // Written under the key that reportCacheKey builds, while the reader below gets the bare key;
    // the entry is found only if both sides build the stored key alike.
    test::await(db::writeSyncStateValue(database, accounts::reportCacheKey(key), QString::fromUtf8(text)));
    const std::optional<accounts::ReportCacheEntry> entry = test::await(accounts::readReportCache(database, key));
    if (!entry) return;
    fuzz::require(entry->at.isValid(), QStringLiteral("a cache entry without a valid time"));
    // The same data goes through four readers, whichever report it resembles. Each may give a
    // value or the format error, so data that fits none of them is fine, but any other exception
    // aborts.
    fuzz::readsOrFormatError("RevenueReport", [&] { (void)RevenueReport::fromJson(entry->data); });
    fuzz::readsOrFormatError("CashBook", [&] { (void)CashBook::fromJson(entry->data); });
    fuzz::readsOrFormatError("FrequentGuestsReport", [&] { (void)FrequentGuestsReport::fromJson(entry->data); });
    fuzz::readsOrFormatError("ReportSummary", [&] { (void)ReportSummary::fromJson(entry->data); });
}

// A server that cannot be reached: every report comes from its saved copy or not at all.
class UnreachableServer : public server::ApiClient {
public:
    QCoro::Task<QJsonObject> apiRequest(QByteArray, QString, server::ApiBody, server::Query) override
    {
        throw server::ApiException(server::ApiErrorCode::network);
        // Never reached, yet it has to stay: co_return makes this function a coroutine, so the
        // exception travels in the task and appears when the task is awaited. Without it the throw
        // would happen at the call itself.
        co_return QJsonObject();
    }
    QCoro::Task<> download(QUrl, QString) override { co_return; }
};

// A list report's saved copy ({"items": [...]}) as the offline loader reads it: the copy's
// rows, each written back the same, or the request's own failure when the copy is unusable.
void cachedList(const QByteArray& text)
{
    db::AppDatabase& database = fuzz::scratchDatabase();
    const QString key = QStringLiteral("fuzz.list");
    test::await(db::writeSyncStateValue(database, accounts::reportCacheKey(key), QString::fromUtf8(text)));
    // Static, so the fetch function below can use it without capturing it.
    static UnreachableServer api;
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    auto repository = std::make_shared<accounts::ReportsRepository>(
        api, database, [] { return false; }, [now] { return now; });
    // This request fails with the network error on each call, so any rows that come back can only
    // be from the saved copy.
    std::function<QCoro::Task<QList<ReportMember>>()> fetch = [] { return api.inactiveMembersReport(); };
    std::function<QJsonObject(const ReportMember&)> write = [](const ReportMember& m) { return m.toJson(); };
    std::function<ReportMember(const QJsonObject&)> read = [](const QJsonObject& o) {
        return ReportMember::fromJson(o);
    };
    // Two outcomes are allowed: a copy marked as coming from the cache, whose rows each survive
    // being written and read again, or the request's own failure.
    try {
        const accounts::CachedReport<QList<ReportMember>> copy =
            test::await(accounts::loadCachedReportList<ReportMember>(key, fetch, write, read, repository));
        fuzz::require(copy.fromCache, QStringLiteral("an offline report did not come from its copy"));
        for (const ReportMember& m : copy.data) fuzz::writesBack<ReportMember>("ReportMember", m, read);
    } catch (const server::ApiException& e) {
        // Network is the one code the unreachable server throws. Another code would mean that the
        // unusable copy's own failure had replaced the request's.
        fuzz::require(e.code() == server::ApiErrorCode::network,
                      QStringLiteral("an unusable copy gave another failure than the request's: %1").arg(e.toString()));
    } catch (const std::exception& e) {
        fuzz::broken(QStringLiteral("the saved list threw: %1").arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace

// The selector modulo 17 picks the case: 0 to 12 round-trip a model, 13 to 15 build a report from
// a server answer and test its cached form, and 16 takes the rest as stored text. Changing the
// divisor or the order of the cases sends saved inputs to other readers.
KORVANE_FUZZ_TARGET(reports, "GenderCount", "RevenueTotals", "RevenueByAudience", "MembersByGender", "ReportSummary",
                    "RevenuePoint", "RevenueReport", "CashBookEntry", "CashBook", "ReportSubscription", "ReportMember",
                    "FrequentGuest", "FrequentGuestsReport")
{
    const auto input = fuzz::splitInput(data, size);
    if (!input) return 0;
    // Handled before the JSON check below, because stored text may be anything and must reach the
    // cache readers even when it is not an object. Selector 118 gives 16 and goes to cacheEntry;
    // 135 also gives 16 but has the top bit set and goes to cachedList.
    if (input->selector % 17 == 16) {
        // Selectors past 127 read the entry as a saved list.
        if (input->selector & 0x80)
            cachedList(input->rest);
        else
            cacheEntry(input->rest);
        return 0;
    }
    const auto object = fuzz::objectOf(input->rest);
    if (!object) return 0;
    const QJsonObject& o = *object;
    switch (input->selector % 17) {
    case 0:
        fuzz::roundTrip<GenderCount>("GenderCount", o);
        break;
    case 1:
        fuzz::roundTrip<RevenueTotals>("RevenueTotals", o);
        break;
    case 2:
        fuzz::roundTrip<RevenueByAudience>("RevenueByAudience", o);
        break;
    case 3:
        fuzz::roundTrip<MembersByGender>("MembersByGender", o);
        break;
    case 4:
        fuzz::roundTrip<ReportSummary>("ReportSummary", o);
        break;
    case 5:
        fuzz::roundTrip<RevenuePoint>("RevenuePoint", o);
        break;
    case 6:
        fuzz::roundTrip<RevenueReport>("RevenueReport", o);
        break;
    case 7:
        fuzz::roundTrip<CashBookEntry>("CashBookEntry", o);
        break;
    case 8:
        fuzz::roundTrip<CashBook>("CashBook", o);
        break;
    case 9:
        fuzz::roundTrip<ReportSubscription>("ReportSubscription", o);
        break;
    case 10:
        fuzz::roundTrip<ReportMember>("ReportMember", o);
        break;
    case 11:
        fuzz::roundTrip<FrequentGuest>("FrequentGuest", o);
        break;
    case 12:
        fuzz::roundTrip<FrequentGuestsReport>("FrequentGuestsReport", o);
        break;
    case 13: {
        // The quotient supplies the granularity, so no further input byte is needed: selectors 13,
        // 30 and 47 all reach this case and give the values 0, 1 and 2, and 64 starts again at 0.
        const auto asked = static_cast<ReportGranularity>((input->selector / 17) % 3);
        cachedForm<RevenueReport>("RevenueReport", [&] { return RevenueReport::fromResponse(o, asked); });
        break;
    }
    case 14:
        // The day is an argument beside the answer; a fixed one keeps the result dependent on the
        // input alone.
        cachedForm<CashBook>("CashBook", [&] { return CashBook::fromResponse(o, QStringLiteral("2026-03-14")); });
        break;
    case 15:
        cachedForm<FrequentGuestsReport>(
            "FrequentGuestsReport", [&] { return FrequentGuestsReport::fromResponse(o, QStringLiteral("2026-03")); });
        break;
    }
    return 0;
}
