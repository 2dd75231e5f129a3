/*
 * Loads the installation's id from the store, or creates and saves one, for the sign-in record.
 * The first caller runs the load while others park in m_waiting. Its outcome, id or exception,
 * then answers every later call.
 */
#include "app/sync/core/device_identity.h"

#include <QUuid>

namespace korvane::sync {

namespace {
const QString kDeviceIdKey = QStringLiteral("device_id");
}

DeviceIdentity::DeviceIdentity(SyncStateAccess store, QString appVersion, QString computerName, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_appVersion(std::move(appVersion)),
      m_computerName(std::move(computerName))
{
}

QCoro::Task<QString> DeviceIdentity::deviceId()
{
    if (!m_started) {
        m_started = true;
        try {
            m_id = co_await loadOrCreateDeviceId();
        } catch (...) {
            // Kept, not thrown, so the waiters are still resumed; a failed load is never retried.
            m_error = std::current_exception();
        }
        m_done = true;
        // Resuming runs waiters inline, so m_done is set and the list detached first.
        const auto waiting = std::exchange(m_waiting, {});
        for (std::coroutine_handle<> h : waiting) h.resume();
        Q_EMIT loaded();
    } else if (!m_done) {
        LoadWaiter waiter{this};
        co_await waiter;
    }
    if (m_error) std::rethrow_exception(m_error);
    // A copy: QCoro moves whatever co_return names, members included.
    const QString id = m_id;
    co_return id;
}

QCoro::Task<QString> DeviceIdentity::loadOrCreateDeviceId()
{
    if (auto stored = co_await m_store.read(kDeviceIdKey)) co_return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // If this write throws, no caller receives the unsaved id.
    co_await m_store.write(kDeviceIdKey, id);
    co_return id;
}

QCoro::Task<DeviceInfo> DeviceIdentity::deviceInfo()
{
    const QString id = co_await deviceId();
    co_return DeviceInfo{id, m_computerName, QStringLiteral("windows"), m_appVersion};
}

}  // namespace korvane::sync
