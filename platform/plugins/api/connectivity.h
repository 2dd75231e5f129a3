#pragma once
#include <QMetaObject>
#include <QObject>
#include <functional>

namespace korvane::platform {

// Whether the device has a network; changes are reported to listeners.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    virtual bool isOnline() const = 0;
    // Calls `onChange` with the new state on every change, while `context` lives.
    virtual QMetaObject::Connection listen(QObject* context, std::function<void(bool online)> onChange) = 0;
};

}  // namespace korvane::platform

Q_DECLARE_INTERFACE(korvane::platform::Connectivity, "korvane.platform.Connectivity/1")
