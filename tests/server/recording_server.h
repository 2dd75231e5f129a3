/*
 * Lets a test script the server side of a conversation and inspect it afterwards. Each handled
 * request is copied into a list, then answered with the oldest queued reply, or with the default
 * once the queue is empty. Handlers run on the server's threads while the test calls the accessors
 * from its own, so both sides share the lists under one mutex.
 */
#pragma once
// An HTTP server on 127.0.0.1 (random port, own thread) that records every
// request and answers with scripted replies.
#include <httplib.h>

#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane::test {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and raw query, as sent
    std::string path;
    httplib::Headers headers;
    std::string body;
    httplib::MultipartFormDataMap files;

    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    // Gives an empty string for a missing header as well as for an empty one; hasHeader tells them
    // apart.
    std::string header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    // Splits at the first question mark: "/a?b=1" gives "b=1", while "/a" and "/a?" both give an
    // empty string.
    std::string query() const
    {
        const auto q = target.find('?');
        return q == std::string::npos ? std::string() : target.substr(q + 1);
    }
};

struct Reply {
    int status = 200;
    std::string body = R"({"data":{}})";
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers{};
    int delayMs = 0;
};

class RecordingServer {
public:
    RecordingServer()
    {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply;
            {
                // Recording and choosing the reply share one lock, so replies go out in the order
                // requests are recorded. The lock ends before the delay, so a slow reply does not
                // block other requests or the accessors.
                std::lock_guard lock(m_mutex);
                m_requests.push_back({req.method, req.target, req.path, req.headers, req.body, req.files});
                if (!m_replies.empty()) {
                    reply = m_replies.front();
                    m_replies.pop_front();
                } else {
                    reply = m_default;
                }
            }
            if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            res.status = reply.status;
            for (const auto& [k, v] : reply.headers) res.set_header(k, v);
            // An empty body is left unset for status 204 alone; an empty 200 still gets its
            // content type.
            if (!reply.body.empty() || reply.status != 204) res.set_content(reply.body, reply.contentType);
        };
        m_server.Get(".*", handler);
        m_server.Post(".*", handler);
        m_server.Put(".*", handler);
        m_server.Patch(".*", handler);
        m_server.Delete(".*", handler);
        // Binding comes before the thread starts, because listening blocks and the port must be
        // known when the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingServer()
    {
        // Stopping makes the listening call return, so the join can finish; destroying a thread
        // that is still joinable would terminate the program.
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(m_port)); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    void enqueue(Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies.push_back(std::move(reply));
    }
    void setDefault(Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_default = std::move(reply);
    }
    std::vector<RecordedRequest> requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Needs at least one recorded request, as back() on an empty vector is undefined.
    RecordedRequest last()
    {
        std::lock_guard lock(m_mutex);
        return m_requests.back();
    }
    // Forgets the requests but keeps the queued replies and the default.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Guards the requests, the queue and the default reply. The port needs no lock, being set
    // before the thread starts.
    std::mutex m_mutex;
    std::vector<RecordedRequest> m_requests;
    std::deque<Reply> m_replies;
    Reply m_default;
};

}  // namespace korvane::test
