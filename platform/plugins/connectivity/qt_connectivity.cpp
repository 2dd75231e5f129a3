#include "platform/plugins/connectivity/qt_connectivity.h"

#include <QNetworkInformation>

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvane::platform {

namespace {
bool reachable(QNetworkInformation::Reachability r)
{
    // Unknown counts as online: a backend that cannot tell must not stop syncing.
    return r != QNetworkInformation::Reachability::Disconnected;
}

// Wine's Network List Manager never answers Qt's back-end, which then hangs the desk at
// start; there the desk counts as online, as with a back-end that cannot tell.
bool networkListManagerHangs()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}
}  // namespace

QtConnectivity::QtConnectivity(QObject* parent) : QObject(parent)
{
    if (networkListManagerHangs()) {
        return;
    }
    if (QNetworkInformation::loadDefaultBackend()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (auto* info = QNetworkInformation::instance()) {
            online_ = reachable(info->reachability());
            connect(info, &QNetworkInformation::reachabilityChanged, this, [this](auto r) {
                const bool now = reachable(r);
                if (now != online_) {
                    online_ = now;
                    Q_EMIT onlineChanged(now);
                }
            });
        }
    }
}

bool QtConnectivity::isOnline() const
{
    return online_;
}

QMetaObject::Connection QtConnectivity::listen(QObject* context, std::function<void(bool online)> onChange)
{
    return connect(this, &QtConnectivity::onlineChanged, context, std::move(onChange));
}

}  // namespace korvane::platform
