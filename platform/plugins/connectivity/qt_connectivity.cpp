#include "platform/plugins/connectivity/qt_connectivity.h"

#include <QNetworkInformation>

namespace korvane::platform {

namespace {
bool reachable(QNetworkInformation::Reachability r)
{
    // Unknown counts as online: a backend that cannot tell must not stop syncing.
    return r != QNetworkInformation::Reachability::Disconnected;
}
}  // namespace

QtConnectivity::QtConnectivity(QObject* parent) : QObject(parent)
{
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
