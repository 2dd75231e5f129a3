/*
 * Holds the last known network state, which isOnline returns directly, and signals changes to the
 * callbacks connected through listen.
 */
#pragma once
#include "platform/plugins/api/connectivity.h"

#include <QObject>

namespace korvane::platform {

class QtConnectivity : public QObject, public Connectivity {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::Connectivity)
public:
    explicit QtConnectivity(QObject* parent = nullptr);
    bool isOnline() const override;
    QMetaObject::Connection listen(QObject* context, std::function<void(bool online)> onChange) override;

Q_SIGNALS:
    void onlineChanged(bool online);

private:
    // Remains true when no back-end could be loaded.
    bool online_ = true;
};

}  // namespace korvane::platform
