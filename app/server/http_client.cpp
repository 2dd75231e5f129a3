/*
 * Sends HTTP requests over QNetworkAccessManager as coroutines. send() resolves the URL, lets the
 * interceptors amend the request, passes it to transmit() for the network exchange and then
 * reports the answer or the failure to the same interceptors. transmit() returns only 2xx answers
 * and throws TransportFailure for the rest. The client can be destroyed while a request is
 * suspended, so send() holds a share of the m_alive flag and checks it after each wait before
 * touching members.
 */
#include "app/server/http_client.h"

#include "app/server/api_error.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace korvane::server {

// The three hooks do nothing by default, so an interceptor overrides only the stages it needs.
QCoro::Task<> HttpInterceptor::onRequest(HttpRequest&)
{
    co_return;
}
void HttpInterceptor::onResponse(const HttpRequest&, const HttpResponse&) {}
void HttpInterceptor::onFailure(const HttpRequest&, const TransportFailure&) {}

HttpClient::HttpClient(HttpOptions options)
    : m_options(std::move(options)), m_nam(std::make_unique<QNetworkAccessManager>())
{
    // Qt follows redirects only within the same scheme, host and port, so the headers set for one
    // host are not carried to another.
    m_nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient()
{
    // Requests still waiting end as cancelled while everything they touch is alive.
    close();
    *m_alive = false;
}

void HttpClient::addInterceptor(std::unique_ptr<HttpInterceptor> interceptor)
{
    // The order of adding is the order in which every hook runs.
    m_interceptors.push_back(std::move(interceptor));
}

void HttpClient::close()
{
    if (!m_nam) return;
    // A copy is needed: abort() emits finished, which resumes transmit() at once, and its Untrack
    // removes the entry from m_inFlight during this loop.
    const auto inFlight = m_inFlight;
    for (const QPointer<QNetworkReply>& reply : inFlight) {
        if (reply) reply->abort();
    }
    // A null manager marks the client as closed: a second close() returns early and later calls of
    // transmit() throw cancel.
    m_nam.reset();
}

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
                  == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Resumes the request as soon as its reply finishes, within the signal, so an abort
// from close() ends the request while the client is still alive.
struct ReplyFinished {
    QNetworkReply* reply;
    // A reply that has already finished will not signal again, so waiting for it would hang.
    bool await_ready() const { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            reply, &QNetworkReply::finished, reply,
            [connection, waiting] {
                // Disconnecting comes first so that the coroutine handle is resumed only once;
                // resuming may run the request to its end.
                QObject::disconnect(*connection);
                waiting.resume();
            },
            Qt::DirectConnection);
    }
    void await_resume() const {}
};

TransportFailure tooLargeFailure()
{
    return TransportFailure(FailureKind::cancel, std::nullopt,
                            std::make_exception_ptr(ApiException(ApiErrorCode::forbidden,
                                                                 QStringLiteral("The file is larger than allowed."))));
}

}  // namespace

// Always throws after telling the interceptors, so callers rely on it not returning.
void HttpClient::fail(const HttpRequest& request, const TransportFailure& failure)
{
    for (auto& interceptor : m_interceptors) interceptor->onFailure(request, failure);
    throw failure;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request)
{
    if (request.absoluteUrl.isValid()) {
        request.url = request.absoluteUrl;
    } else {
        QUrl url = m_options.baseUrl;
        // Paths arrive with their id segments already percent-encoded.
        url.setPath(url.path(QUrl::FullyEncoded) + request.path, QUrl::TolerantMode);
        request.url = url;
    }
    if (!request.query.isEmpty()) {
        QStringList parts;
        // Keys and values are encoded separately before joining, so a value "a&b" becomes "a%26b"
        // and cannot start another parameter. A non-empty query replaces one already in an
        // absolute URL.
        for (const auto& [key, value] : request.query) {
            parts << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
        }
        request.url.setQuery(parts.join(QLatin1Char('&')), QUrl::TolerantMode);
    }
    // Set before the interceptors run, since they use it to decide which headers a host may
    // receive. It needs the final URL, so it cannot move up.
    request.toApiHost = m_options.baseUrl.isValid() && sameOrigin(request.url, m_options.baseUrl);

    // This copy lives in the coroutine frame, so the flag stays readable after the client itself
    // is gone.
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr stepFailure;
    try {
        // Each step finishes before the next starts, so later interceptors see earlier changes.
        // The check after the wait must precede the loop condition, which reads a member.
        for (std::size_t i = 0; i < m_interceptors.size(); ++i) {
            co_await m_interceptors[i]->onRequest(request);
            if (!*alive) {
                break;
            }
        }
    } catch (...) {
        // The error is kept rather than handled here, because fail() uses the interceptors and may
        // run only once the client is known to be alive.
        stepFailure = std::current_exception();
    }
    if (!*alive) {
        throw TransportFailure(FailureKind::cancel);
    }
    if (stepFailure) {
        // A failing request step (the device id lookup, the token read) fails the request.
        fail(request, TransportFailure(FailureKind::unknown, std::nullopt, stepFailure));
    }

    HttpResponse response;
    try {
        response = co_await transmit(request);
    } catch (const TransportFailure& failure) {
        if (!*alive) {
            throw TransportFailure(FailureKind::cancel);
        }
        fail(request, failure);
    }
    if (!*alive) {
        throw TransportFailure(FailureKind::cancel);
    }
    // Reached for 2xx answers only; other statuses were thrown by transmit() and went to
    // onFailure.
    for (auto& interceptor : m_interceptors) interceptor->onResponse(request, response);
    co_return response;
}

QCoro::Task<HttpResponse> HttpClient::transmit(const HttpRequest& request)
{
    if (!m_nam) throw TransportFailure(FailureKind::cancel);
    if (!request.url.isValid() || request.url.host().isEmpty()) throw TransportFailure(FailureKind::connectionError);

    QNetworkRequest req(request.url);
    // Qt has one inactivity limit for both directions, so the longer of the two settings applies:
    // 10000 and 30000 give 30000.
    req.setTransferTimeout(std::max(m_options.receiveTimeoutMs, m_options.sendTimeoutMs));
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : request.headers) {
        // The download names Authorization only to keep the token out; it is not sent.
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0 && value.isEmpty()) continue;
        req.setRawHeader(name, value);
    }
    // Set after the loop, so it replaces a Content-Type from the header list.
    if (request.body && !request.contentType.isEmpty()) req.setRawHeader("Content-Type", request.contentType);

    QNetworkReply* raw = nullptr;
    if (request.body) {
        raw = m_nam->sendCustomRequest(req, request.method, *request.body);
    } else if (request.method == "GET") {
        raw = m_nam->get(req);
    } else if (request.method == "DELETE") {
        raw = m_nam->sendCustomRequest(req, request.method);
    } else {
        // No body, but a length of 0, so servers do not wait for one.
        raw = m_nam->sendCustomRequest(req, request.method, QByteArray());
    }
    // The coroutine resumes inside the reply's own finished signal, so the reply must not be
    // deleted directly while it is still emitting.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });
    m_inFlight.append(QPointer<QNetworkReply>(raw));
    // Untracks the reply on every way out, including the throws below, and clears entries whose
    // reply is already gone.
    struct Untrack {
        QList<QPointer<QNetworkReply>>& list;
        QNetworkReply* reply;
        ~Untrack()
        {
            list.removeIf([this](const QPointer<QNetworkReply>& p) { return p.isNull() || p == reply; });
        }
    } untrack{m_inFlight, raw};

    bool sent = false;
    bool connectTimedOut = false;
    bool tooLarge = false;
    QObject::connect(raw, &QNetworkReply::requestSent, raw, [&sent] { sent = true; });
    // Arriving headers also prove that the connection was made, so either signal disarms the
    // connect timer.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&sent] { sent = true; });
    QTimer::singleShot(m_options.connectTimeoutMs, raw, [raw, &sent, &connectTimedOut] {
        if (!sent && raw->isRunning()) {
            // The flag is set before abort(), which resumes the coroutine through finished, and
            // the code after the wait reads it. The error code alone would not tell this abort
            // from others.
            connectTimedOut = true;
            raw->abort();
        }
    });
    if (request.maxBodyBytes > 0) {
        const qint64 cap = request.maxBodyBytes;
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                         [raw, cap, &tooLarge](qint64 received, qint64 total) {
                             // The total is -1 when the length is unknown, so only received counts
                             // then. With a cap of 1000, an announced 5000 aborts at the first
                             // signal, and an unannounced body does so once more than 1000 bytes
                             // are in.
                             if ((received > cap || total > cap) && raw->isRunning()) {
                                 tooLarge = true;
                                 raw->abort();
                             }
                         });
    }

    co_await ReplyFinished{raw};

    // Tested first because the abort would otherwise be taken for a timeout.
    if (tooLarge) throw tooLargeFailure();
    const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer arrived, so the cause must come from the flags and Qt's
    // error.
    if (!statusAttr.isValid()) {
        if (connectTimedOut) throw TransportFailure(FailureKind::connectTimeout);
        switch (raw->error()) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
            // Qt's error does not tell the phase, so sent decides whether the wait was for the
            // connection or for the answer.
            throw TransportFailure(sent ? FailureKind::receiveTimeout : FailureKind::connectTimeout);
        case QNetworkReply::SslHandshakeFailedError:
            throw TransportFailure(FailureKind::badCertificate);
        default:
            throw TransportFailure(FailureKind::connectionError);
        }
    }

    HttpResponse response;
    response.status = statusAttr.toInt();
    for (const auto& pair : raw->rawHeaderPairs()) response.headers.append({pair.first, pair.second});
    response.body = raw->readAll();
    // Checks the bytes actually read, as the earlier guard depends on progress signals. It
    // precedes the status test, so an oversized error answer also counts as too large.
    if (request.maxBodyBytes > 0 && response.body.size() > request.maxBodyBytes) throw tooLargeFailure();
    // The status may be 200 although the transfer stopped midway; this keeps a truncated body from
    // being returned as a success.
    if (raw->error() == QNetworkReply::TimeoutError || raw->error() == QNetworkReply::OperationCanceledError)
        throw TransportFailure(FailureKind::receiveTimeout);
    // The whole response travels with the failure so that apiErrorOf can read the error envelope
    // from its body.
    if (response.status < 200 || response.status > 299) throw TransportFailure(FailureKind::badResponse, response);
    co_return response;
}

}  // namespace korvane::server
