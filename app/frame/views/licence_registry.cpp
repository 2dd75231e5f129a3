/*
 * Gathers licence entries by awaiting each registered collector in turn.
 */
#include "app/frame/views/licence_registry.h"

namespace korvane::frame {

LicenceRegistry& LicenceRegistry::instance()
{
    static LicenceRegistry r;
    return r;
}

void LicenceRegistry::addLicence(Collector collector)
{
    collectors_.append(std::move(collector));
}

QCoro::Task<QList<LicenceEntry>> LicenceRegistry::entries()
{
    QList<LicenceEntry> all;
    // Iterating a copy keeps the loop valid if collectors_ changes during a co_await.
    const auto collectors = collectors_;
    for (const auto& c : collectors) {
        all += co_await c();
    }
    co_return all;
}

}  // namespace korvane::frame
