#pragma once
// This installation's identity: the "device_id" of sync_state, made once and
// shared by every caller, and the device record sent at sign-in.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace korvane::sync {

// What the device tells the server about itself when it signs in.
struct DeviceInfo {
    QString id;
    QString name;
    QString platform;
    QString appVersion;
    bool operator==(const DeviceInfo&) const = default;
};

// Reads and writes of single sync_state keys, so the identity can be given the
// local database or a stand-in.
struct SyncStateAccess {
    std::function<QCoro::Task<std::optional<QString>>(QString key)> read;
    std::function<QCoro::Task<>(QString key, QString value)> write;
};

class DeviceIdentity : public QObject {
    Q_OBJECT
public:
    DeviceIdentity(SyncStateAccess store, QString appVersion, QString computerName, QObject* parent = nullptr);

    // The installation's id; the first call loads or creates it, every later or
    // simultaneous call shares that result (a failure included).
    QCoro::Task<QString> deviceId();
    QCoro::Task<QString> loadOrCreateDeviceId();
    QCoro::Task<DeviceInfo> deviceInfo();

    const QString& appVersion() const { return m_appVersion; }

Q_SIGNALS:
    void loaded();

private:
    // Suspends a caller until the first load has finished.
    struct LoadWaiter {
        DeviceIdentity* self;
        bool await_ready() const noexcept { return self->m_done; }
        void await_suspend(std::coroutine_handle<> h) { self->m_waiting.push_back(h); }
        void await_resume() const noexcept {}
    };

    SyncStateAccess m_store;
    std::vector<std::coroutine_handle<>> m_waiting;
    QString m_appVersion;
    QString m_computerName;
    bool m_started = false;
    bool m_done = false;
    QString m_id;
    std::exception_ptr m_error;
};

}  // namespace korvane::sync
