#pragma once
// The request and answer as the interceptors see them, and the transport failure.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

namespace korvane::server {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

std::optional<QByteArray> findHeader(const HeaderList& headers, const QByteArray& name);
void setHeader(HeaderList& headers, const QByteArray& name, const QByteArray& value);

struct HttpRequest {
    QByteArray method = "GET";
    QString path;                          // below the base address, or empty for an absolute url
    QUrl absoluteUrl;                      // set for downloads
    QList<QPair<QString, QString>> query;  // in the order given
    HeaderList headers;
    std::optional<QByteArray> body;
    QByteArray contentType;
    // The download names "Authorization" without a value so the token is never attached.
    bool namesAuthorization = false;
    // Filled in by the client: the final address and whether it is the API host.
    QUrl url;
    bool toApiHost = false;
    qint64 maxBodyBytes = 0;  // 0: no cap

    std::optional<QByteArray> header(const QByteArray& name) const { return findHeader(headers, name); }
    bool sentWithAuthorization() const
    {
        const auto v = header("Authorization");
        return v && !v->isEmpty();
    }
};

struct HttpResponse {
    int status = 0;
    HeaderList headers;
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray& name) const { return findHeader(headers, name); }
    bool isJson() const;
};

enum class FailureKind {
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown
};

class TransportFailure : public std::exception {
public:
    TransportFailure(FailureKind kind, std::optional<HttpResponse> response = std::nullopt,
                     std::exception_ptr error = nullptr)
        : kind(kind), response(std::move(response)), error(std::move(error))
    {
    }
    const char* what() const noexcept override { return "transport failure"; }

    FailureKind kind;
    std::optional<HttpResponse> response;
    std::exception_ptr error;  // the underlying error, when there is one
};

}  // namespace korvane::server
