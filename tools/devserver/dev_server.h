#pragma once
// The development gym server: the common contract of the gym's server (envelope,
// error body in the request's language, bearer tokens, version headers) over its
// own SQLite file, listening on loopback only.
#include "dev_config.h"
#include "dev_sync.h"

#include <functional>
#include <memory>
#include <mutex>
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

private:
    void routes();
    void seed();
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
    std::map<std::string, std::vector<long long>> m_failedLogins;
};

}  // namespace korvane::devserver
