#pragma once
// The development gym server: the common contract of the gym's server (envelope,
// error body in the request's language, bearer tokens, version headers) over its
// own SQLite file, listening on loopback only.
#include "dev_config.h"
#include "dev_sync.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;
namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace korvane::devserver {

// The only hosts the server listens on.
bool isLoopbackHost(const std::string& host);

class DevServer {
public:
    DevServer(DevConfig config, const std::string& dbPath);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds on a loopback host; port 0 picks a free one. Returns the port, or -1 (not a
    // loopback host, or the port is taken: by another server too, never shared).
    int bind(const std::string& host, int port);
    // Serves until stop(); call from the thread that should run the server.
    bool listen();
    void stop();

    // One line per request: method, path, status. Never bodies, queries or headers.
    void setLogSink(std::function<void(const std::string&)> sink);
    // The server's time for subscription statuses, pushed rows and reports; tests move it
    // on. Set before listen().
    void setClock(SyncStore::Clock clock);
    // Called on the server's thread with the method and path of each answered request,
    // after its work is stored and before the answer goes out. Set before listen().
    void setBeforeAnswer(std::function<void(const std::string& method, const std::string& path)> hook);

private:
    // The user behind a bearer token.
    struct Caller {
        long long userId;
        std::string tokenHash;
    };
    // The caller, or none when the answer (401) is already given.
    std::optional<Caller> authenticateCaller(const httplib::Request& req, httplib::Response& res);
    // The caller when signed in as the gym's owner; otherwise none, answered already (401, 403).
    std::optional<Caller> ownerCaller(const httplib::Request& req, httplib::Response& res);
    // The gym of a user as /me gives it.
    nlohmann::json gymOf(long long userId);

    void routes();
    // Each area's routes, in a file of its own.
    void notificationRoutes(const std::string& base);
    void reportRoutes(const std::string& base);
    void cardRoutes(const std::string& base);
    // The WhatsApp link, the data export and the deletion request (dev_account.cpp).
    void accountRoutes(const std::string& base);
    // The gym's profile and settings patch and its staff (dev_gym.cpp).
    void gymRoutes(const std::string& base);
    // Legal texts and app versions (dev_updates.cpp): /me's "legal", the pages of the
    // legal addresses, and the demo's switch of the version headers at run time.
    void updateRoutes(const std::string& base);
    nlohmann::json legalOf() const;
    void seed();
    // Notifications (dev_notifications.cpp): the configured ones, added once; a user's
    // unread count; "payment_recorded" for the owners after staff sold something.
    void seedNotifications();
    long long unreadNotifications(long long userId);
    void notifyPayments(long long callerId, const nlohmann::json& pushBody, const nlohmann::json& pushAnswer);
    void notifyPaymentsOf(long long callerId, const nlohmann::json& pushBody, const nlohmann::json& pushAnswer);
    void exec(const std::string& sql);
    std::string photoUrl(const std::string& token) const;

    DevConfig m_config;
    std::string m_host = "127.0.0.1";
    int m_port = 0;
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    std::unique_ptr<SyncStore> m_sync;
    std::unique_ptr<httplib::Server> m_http;
    std::function<void(const std::string&)> m_log;
    std::function<void(const std::string&, const std::string&)> m_beforeAnswer;
    std::map<std::string, std::vector<long long>> m_failedLogins;
    // dev_account.cpp: when the last WhatsApp link was started, and the export times.
    std::optional<std::chrono::steady_clock::time_point> m_linkStartedAt;
    std::vector<std::chrono::steady_clock::time_point> m_exportTimes;
};

}  // namespace korvane::devserver
