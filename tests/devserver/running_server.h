#pragma once
// The development server inside the test's process, on a free loopback port and a thread of
// its own, and the desk's client of it.
#include "app/server/api_client.h"
#include "dev_config.h"
#include "dev_server.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "support/qstring_print.h"

namespace korvane::test {

template <typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

class RunningServer {
public:
    ~RunningServer() { stop(); }

    // False when no port could be bound. A clock, when given, is the server's from the start.
    bool start(devserver::DevConfig config, const QString& dbPath, devserver::SyncStore::Clock clock = {})
    {
        server_ = std::make_unique<devserver::DevServer>(std::move(config), dbPath.toStdString());
        if (clock) server_->setClock(std::move(clock));
        port_ = server_->bind("127.0.0.1", 0);
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_->listen(); });
        return true;
    }
    // Drop the clients first: an open connection would hold the stop.
    void stop()
    {
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }

    // A client of the desk `deviceId` in English, sending whatever token `token` gives.
    std::unique_ptr<server::HttpApiClient> client(const QString& deviceId,
                                                  std::function<QCoro::Task<std::optional<QString>>()> token) const
    {
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port_));
        c.deviceId = [deviceId] { return ready(deviceId); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = std::move(token);
        c.onUnauthorized = [] {};
        return std::make_unique<server::HttpApiClient>(std::move(c));
    }

private:
    std::unique_ptr<devserver::DevServer> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace korvane::test
