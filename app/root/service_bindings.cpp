#include "app/root/service_bindings.h"

#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"

namespace korvane::root {

using namespace frame;

namespace {

// The one local database; opening is lazy, its first statement opens the file.
const Provider<db::AppDatabase> rootDatabaseProvider{
    "appDatabaseProvider", [](ProviderContainer&) { return db::AppDatabase::open(); }};

// Push messaging reports itself unsupported on the desktop.
class DormantPushService final : public PushMessagingService
{
public:
    void openPushMessage(const PushMessage&) override {}
};

class DormantSyncEngine final : public SyncEngineService
{
public:
    QCoro::Task<ResyncResult> fullResync() override { co_return ResyncResult{}; }
};

}  // namespace

std::vector<ProviderOverride> appServiceBindings()
{
    return {
        overrideWith(databaseWarmUpProvider,
                     [](ProviderContainer& c) {
                         return std::make_unique<DatabaseWarmUp>([&c]() -> QCoro::Task<> {
                             co_await c.read(rootDatabaseProvider).customSelect(QStringLiteral("SELECT 1"));
                         });
                     }),
        overrideWith(pushMessagingServiceProvider,
                     [](ProviderContainer&) -> std::unique_ptr<PushMessagingService> {
                         return std::make_unique<DormantPushService>();
                     }),
        overrideWith(syncEngineProvider,
                     [](ProviderContainer&) -> std::unique_ptr<SyncEngineService> {
                         return std::make_unique<DormantSyncEngine>();
                     }),
    };
}

}  // namespace korvane::root
