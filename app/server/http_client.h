#pragma once
// A small HTTP client over QNetworkAccessManager: a base address, time-outs and a
// chain of interceptors that see every request, answer and failure in order.
#include "app/server/http_types.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <vector>

namespace korvane::server {

class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual QCoro::Task<> onRequest(HttpRequest& request);
    virtual void onResponse(const HttpRequest& request, const HttpResponse& response);
    virtual void onFailure(const HttpRequest& request, const TransportFailure& failure);
};

struct HttpOptions {
    QUrl baseUrl;  // ends with the API path, e.g. https://host/api/v1
    int connectTimeoutMs = 15000;
    int receiveTimeoutMs = 30000;
    int sendTimeoutMs = 30000;
};

class HttpClient {
public:
    explicit HttpClient(HttpOptions options);
    ~HttpClient();

    void addInterceptor(std::unique_ptr<HttpInterceptor> interceptor);
    const HttpOptions& options() const { return m_options; }

    // Sends through the interceptors. A status 200..299 returns the answer; any
    // other outcome throws TransportFailure (after the interceptors saw it).
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Aborts requests in flight; later sends fail as cancelled.
    void close();

private:
    QCoro::Task<HttpResponse> transmit(const HttpRequest& request);
    void fail(const HttpRequest& request, const TransportFailure& failure);

    HttpOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    std::vector<std::unique_ptr<HttpInterceptor>> m_interceptors;
    // Cleared on destruction: a request step that resumes after the client is gone (a
    // secure-store read finishing during shutdown) must not touch it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QList<QPointer<QNetworkReply>> m_inFlight;
};

}  // namespace korvane::server
