/*
 * Carries the app's calls to the gym's server and turns the JSON answers into typed values. Each
 * ApiClient operation builds a path, query and body and awaits apiRequest, which HttpApiClient
 * implements over m_http. Three interceptors add headers and the token on the way out and watch
 * answers for a lost session or newer app versions. The decoded object then has its "data" taken
 * out, or is passed whole to types that also read what stands beside it. Downloads skip the JSON
 * steps and write the body to a file.
 */
#include "app/server/api_client.h"

#include "app/server/json_reading.h"
#include "app/settings/core/deployment.h"
#include "app/sync/core/outbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

namespace korvane::server {

// ---- Envelope

QJsonObject unwrapData(const QJsonObject& answer)
{
    // An answer without "data" becomes an empty object, so it is the fromJson of the expected type
    // that accepts or refuses it.
    return json::optObject(answer, "data").value_or(QJsonObject());
}

QList<QJsonObject> unwrapDataList(const QJsonObject& answer)
{
    // A missing list reads as an empty one, but a single element that is not an object fails the
    // whole list: toObject would otherwise turn it into an empty object and hide the bad item.
    QList<QJsonObject> list;
    for (const QJsonValue& e : json::optArray(answer, "data").value_or(QJsonArray())) {
        if (!e.isObject()) json::fail("data", "a list of objects");
        list << e.toObject();
    }
    return list;
}

QJsonObject responseMeta(const QJsonObject& answer)
{
    return json::optObject(answer, "meta").value_or(QJsonObject());
}

QString pathSegment(const QString& id)
{
    // Also encodes the slash, so an id stays within one segment: "a/b" becomes "a%2Fb" and cannot
    // change which path is called.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// ---- Interceptors

RequestHeadersInterceptor::RequestHeadersInterceptor(std::function<QCoro::Task<QString>()> deviceId, QString appVersion,
                                                     std::function<QString()> languageCode)
    : m_deviceId(std::move(deviceId)), m_appVersion(std::move(appVersion)), m_languageCode(std::move(languageCode))
{
}

QCoro::Task<> RequestHeadersInterceptor::onRequest(HttpRequest& request)
{
    // Asked for on each request, so a change of language takes effect from the next one; without a
    // callback the answer is requested in Arabic.
    const QString language = m_languageCode ? m_languageCode() : QStringLiteral("ar");
    setHeader(request.headers, "Accept", "application/json");
    setHeader(request.headers, "Accept-Language", language.toUtf8());
    if (!request.toApiHost) co_return;  // other hosts learn nothing about this device
    const QString deviceId = co_await m_deviceId();
    setHeader(request.headers, "X-Device-Id", deviceId.toUtf8());
    setHeader(request.headers, "X-App-Version", m_appVersion.toUtf8());
    setHeader(request.headers, "X-Platform", "windows");
    setHeader(request.headers, "X-App-Platform", "windows");
}

UnauthorizedInterceptor::UnauthorizedInterceptor(std::function<QCoro::Task<std::optional<QString>>()> token,
                                                 std::function<void()> onUnauthorized)
    : m_token(std::move(token)), m_onUnauthorized(std::move(onUnauthorized))
{
}

QCoro::Task<> UnauthorizedInterceptor::onRequest(HttpRequest& request)
{
    const std::optional<QString> token = co_await m_token();
    // A request that brings its own Authorization, even an empty one, is left alone. The download
    // relies on this to go out without the session token.
    if (request.namesAuthorization || request.header("Authorization")) co_return;
    if (!request.toApiHost) co_return;  // the token goes to the gym's server only
    // With no token the header is left out altogether rather than sent empty, so calls made before
    // sign-in go out plain.
    if (token && !token->isEmpty()) setHeader(request.headers, "Authorization", "Bearer " + token->toUtf8());
}

// Only a 401 answer to a request that carried authorization reports a lost session. A refused
// sign-in without a token, or a failure with no answer at all such as a dropped connection, leaves
// the session as it is.
void UnauthorizedInterceptor::onFailure(const HttpRequest& request, const TransportFailure& failure)
{
    if (failure.response && failure.response->status == 401 && request.sentWithAuthorization() && m_onUnauthorized)
        m_onUnauthorized();
}

AppVersionInterceptor::AppVersionInterceptor(std::function<void(QString, QString)> onAppVersionHeaders)
    : m_onAppVersionHeaders(std::move(onAppVersionHeaders))
{
}

void AppVersionInterceptor::onResponse(const HttpRequest& request, const HttpResponse& response)
{
    apply(request, response);
}

void AppVersionInterceptor::onFailure(const HttpRequest& request, const TransportFailure& failure)
{
    // Error answers can carry the version headers too, so a server that refuses a request can
    // still announce the minimum version.
    if (failure.response) apply(request, *failure.response);
}

void AppVersionInterceptor::apply(const HttpRequest& request, const HttpResponse& response)
{
    // Answers of other hosts are ignored, so a download host cannot change the update status.
    if (!request.toApiHost || !m_onAppVersionHeaders) return;
    const auto latest = response.header("x-app-latest");
    const auto min = response.header("x-app-min");
    // The two values are reported only as a pair; if one is absent or blank the callback is not
    // run and the last known status stands.
    if (!latest || !min) return;
    const QString l = QString::fromUtf8(*latest).trimmed();
    const QString m = QString::fromUtf8(*min).trimmed();
    if (l.isEmpty() || m.isEmpty()) return;
    m_onAppVersionHeaders(l, m);
}

// ---- HttpApiClient

HttpApiClient::HttpApiClient(ApiClientConfig config) : m_http(config.http), m_downloadMaxBytes(config.downloadMaxBytes)
{
    // The callbacks are moved out of config, each into one interceptor. An added interceptor that
    // needs one of them too must be given a copy before the move.
    m_http.addInterceptor(std::make_unique<RequestHeadersInterceptor>(
        std::move(config.deviceId), std::move(config.appVersion), std::move(config.languageCode)));
    m_http.addInterceptor(
        std::make_unique<UnauthorizedInterceptor>(std::move(config.token), std::move(config.onUnauthorized)));
    m_http.addInterceptor(std::make_unique<AppVersionInterceptor>(std::move(config.onAppVersionHeaders)));
}

HttpApiClient::~HttpApiClient() = default;

void HttpApiClient::close()
{
    m_http.close();
}

namespace {

// Judges by the last suffix alone, in any letter case, without looking at the content: "Photo.JPG"
// gives image/jpeg, while "a.tar.gz" is looked up as "gz" and gets the general binary type.
QByteArray contentTypeOfName(const QString& name)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},       {"png", "image/png"},
        {"gif", "image/gif"},       {"webp", "image/webp"},       {"svg", "image/svg+xml"},
        {"pdf", "application/pdf"}, {"json", "application/json"}, {"txt", "text/plain"}};
    const QString ext = QFileInfo(name).suffix().toLower();
    for (const auto& [e, type] : kTypes) {
        if (ext == QLatin1String(e)) return type;
    }
    return "application/octet-stream";
}

// Builds a form with a single file part, wholly in memory. A file that cannot be opened throws
// here, before anything is sent, and as a runtime_error rather than an ApiException.
void encodeMultipart(HttpRequest& request, const MultipartFile& file)
{
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + file.path.toStdString());
    const QString name = QFileInfo(file.path).fileName();
    QString safeName = name;
    // A quote would end the quoted file name and a line break would end the header line, so each
    // becomes an underscore: my "a".png is sent as my _a_.png.
    safeName.replace(QLatin1Char('"'), QLatin1Char('_'))
        .replace(QLatin1Char('\r'), QLatin1Char('_'))
        .replace(QLatin1Char('\n'), QLatin1Char('_'));
    // A fresh random boundary makes it practically impossible for the file's own bytes to contain
    // it. The same text must stand in the body and in the content type below.
    const QByteArray boundary = "korvane-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + file.field.toUtf8() + "\"; filename=\"" + safeName.toUtf8()
            + "\"\r\n";
    body += "Content-Type: " + contentTypeOfName(name) + "\r\n\r\n";
    body += f.readAll();
    // The leading line break belongs to the delimiter and not to the file, and the two trailing
    // dashes mark the end of the form.
    body += "\r\n--" + boundary + "--\r\n";
    request.body = body;
    request.contentType = "multipart/form-data; boundary=" + boundary;
}

// The decoded body of a 2xx answer: absent, null or "" give {}, an object is
// returned, anything else is a server error.
QJsonObject decodeAnswer(const HttpResponse& response)
{
    const QByteArray trimmed = response.body.trimmed();
    // Checked before the content type, so an empty answer that names no type still counts as
    // success.
    if (trimmed.isEmpty()) return {};
    if (!response.isJson()) throw ApiException(ApiErrorCode::server, std::nullopt, {}, response.status);
    QJsonParseError error{};
    // The brackets let a bare null or "" be parsed like any other value, as the only element of an
    // array. They would also make "1,2" valid, hence the check below that there is exactly one
    // element.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + trimmed + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        throw ApiException(ApiErrorCode::server, std::nullopt, {}, response.status);
    const QJsonValue v = doc.array().first();
    if (v.isNull() || (v.isString() && v.toString().isEmpty())) return {};
    if (v.isObject()) return v.toObject();
    throw ApiException(ApiErrorCode::server, std::nullopt, {}, response.status);
}

}  // namespace

// Fills in the body by the kind given; a body that is none of the three kinds leaves the request
// without content or content type. Callers get the decoded object, or an exception for a failed
// transfer or an unusable answer.
QCoro::Task<QJsonObject> HttpApiClient::apiRequest(QByteArray method, QString path, ApiBody body, Query query)
{
    HttpRequest request;
    request.method = method;
    request.path = path;
    request.query = query;
    if (const auto* object = std::get_if<QJsonObject>(&body)) {
        request.body = QJsonDocument(*object).toJson(QJsonDocument::Compact);
        request.contentType = "application/json";
    } else if (const auto* text = std::get_if<JsonText>(&body)) {
        // Sent exactly as written, which keeps the caller's key order; a QJsonObject would sort
        // its keys.
        request.body = text->json;
        request.contentType = "application/json";
    } else if (const auto* file = std::get_if<MultipartFile>(&body)) {
        encodeMultipart(request, *file);
    }
    HttpResponse response;
    try {
        response = co_await m_http.send(std::move(request));
    } catch (const TransportFailure& failure) {
        // Transport failures stop at this layer, so callers handle one kind of error whether the
        // server refused or could not be reached.
        throw apiErrorOf(failure);
    }
    co_return decodeAnswer(response);
}

QCoro::Task<> HttpApiClient::download(QUrl url, QString filePath)
{
    // https anywhere, plain http only to this machine.
    if (url.isRelative() || !settings::isAcceptedServerUrl(url)) {
        // Refused before any request is made, so the target file and its folders stay untouched.
        throw ApiException(ApiErrorCode::forbidden, QStringLiteral("This download address is not allowed."));
    }
    HttpRequest request;
    request.method = "GET";
    request.absoluteUrl = url;
    // The flag and the empty header keep the session token off this request, even when the link
    // points to the gym's own server.
    request.namesAuthorization = true;
    setHeader(request.headers, "Authorization", QByteArray());
    // The body is held in memory until it is written, so its size is capped.
    request.maxBodyBytes = m_downloadMaxBytes;
    HttpResponse response;
    try {
        response = co_await m_http.send(std::move(request));
    } catch (const TransportFailure& failure) {
        throw apiErrorOf(failure);
    }
    // Missing folders of the target are created.
    if (!QFileInfo(filePath).absoluteDir().mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create the folder of " + filePath.toStdString());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an earlier file intact.
    QSaveFile out(filePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(response.body) != response.body.size() || !out.commit())
        throw std::runtime_error("cannot write " + filePath.toStdString());
}

// ---- Operations

namespace {

// Keeps the server's order. An exception from one item ends the whole read, so callers do not get
// a partial list.
template <typename T>
QList<T> readList(const QList<QJsonObject>& items)
{
    QList<T> out;
    out.reserve(items.size());
    for (const QJsonObject& o : items) out << T::fromJson(o);
    return out;
}

}  // namespace

// Arguments are taken by value here and in the other operations, because the coroutine may go on
// after the caller's temporaries are gone. The password comes before the phone and both are
// strings, so swapping them would still compile.
QCoro::Task<LoginResponse> ApiClient::login(DeviceInfo device, QString password, QString phone)
{
    const QJsonObject body{{"phone", phone}, {"password", password}, {"device", devicePayload(device)}};
    co_return LoginResponse::fromJson(unwrapData(co_await apiRequest("POST", QStringLiteral("/auth/login"), body)));
}

QCoro::Task<MeResponse> ApiClient::fetchMe()
{
    co_return MeResponse::fromJson(unwrapData(co_await apiRequest("GET", QStringLiteral("/me"))));
}

QCoro::Task<QJsonObject> ApiClient::logout()
{
    co_return co_await apiRequest("POST", QStringLiteral("/auth/logout"));
}

QCoro::Task<QJsonObject> ApiClient::changePassword(QString current, QString newPassword)
{
    const QJsonObject body{{"current_password", current}, {"new_password", newPassword}};
    co_return co_await apiRequest("POST", QStringLiteral("/auth/change-password"), body);
}

QCoro::Task<QJsonObject> ApiClient::requestAccountDeletion(std::optional<QString> note)
{
    QJsonObject body;
    // No note leaves the key out, while an empty note is sent as an empty string.
    if (note) body.insert(QStringLiteral("note"), *note);
    co_return co_await apiRequest("POST", QStringLiteral("/account/deletion-request"), body);
}

QCoro::Task<QJsonObject> ApiClient::uploadPushToken(std::optional<QString> token)
{
    // The key is sent even without a token, so the server is told that there is none instead of
    // getting an empty change.
    const QJsonObject body{{"token", json::orNull(token)}};
    co_return co_await apiRequest("PUT", QStringLiteral("/devices/push-token"), body);
}

QCoro::Task<Gym> ApiClient::updateGym(QJsonObject changes)
{
    co_return Gym::fromJson(unwrapData(co_await apiRequest("PATCH", QStringLiteral("/gym"), changes)));
}

QCoro::Task<Gym> ApiClient::updateCardSettings(CardSettings settings)
{
    // Nested under "settings" and "card", so the change names no other setting of the gym.
    const QJsonObject body{{"settings", QJsonObject{{"card", settings.toJson()}}}};
    co_return Gym::fromJson(unwrapData(co_await apiRequest("PATCH", QStringLiteral("/gym"), body)));
}

QCoro::Task<Gym> ApiClient::uploadGymLogo(QString filePath)
{
    const ApiBody body = MultipartFile{QStringLiteral("logo"), filePath};
    co_return Gym::fromJson(unwrapData(co_await apiRequest("POST", QStringLiteral("/gym/logo"), body)));
}

QCoro::Task<QList<User>> ApiClient::listStaff()
{
    co_return readList<User>(unwrapDataList(co_await apiRequest("GET", QStringLiteral("/gym/staff"))));
}

// Name, password and phone are all strings, in this order; a swapped call would compile and store
// the wrong values.
QCoro::Task<User> ApiClient::createStaff(QString name, QString password, QString phone, UserRole role)
{
    const QJsonObject body{{"name", name}, {"phone", phone}, {"password", password}, {"role", wireText(role)}};
    co_return User::fromJson(unwrapData(co_await apiRequest("POST", QStringLiteral("/gym/staff"), body)));
}

QCoro::Task<User> ApiClient::updateStaff(qint64 userId, std::optional<bool> isActive, std::optional<QString> password)
{
    QJsonObject body;
    // Tests whether a value was given, not what it is: isActive = false alone sends just
    // "is_active": false and leaves the password out.
    if (isActive) body.insert(QStringLiteral("is_active"), *isActive);
    if (password) body.insert(QStringLiteral("password"), *password);
    co_return User::fromJson(
        unwrapData(co_await apiRequest("PATCH", QStringLiteral("/gym/staff/") + QString::number(userId), body)));
}

QCoro::Task<GymWhatsApp> ApiClient::fetchWhatsApp()
{
    co_return GymWhatsApp::fromJson(unwrapData(co_await apiRequest("GET", QStringLiteral("/gym/whatsapp"))));
}

QCoro::Task<WhatsAppLink> ApiClient::linkWhatsApp()
{
    co_return WhatsAppLink::fromJson(unwrapData(co_await apiRequest("POST", QStringLiteral("/gym/whatsapp/link"))));
}

QCoro::Task<QJsonObject> ApiClient::unlinkWhatsApp()
{
    co_return co_await apiRequest("DELETE", QStringLiteral("/gym/whatsapp/link"));
}

QCoro::Task<QUrl> ApiClient::createExportLink()
{
    const QJsonObject body{{"dataset", "all"}, {"format", "xlsx"}};
    const QJsonObject data = unwrapData(co_await apiRequest("POST", QStringLiteral("/gym/export-link"), body));
    // Strict parsing rejects a malformed address instead of repairing it. A relative address can
    // still pass here; download refuses it later.
    const QUrl url(json::reqString(data, "url"), QUrl::StrictMode);
    if (!url.isValid()) json::fail("url", "an address");
    co_return url;
}

QCoro::Task<QList<Plan>> ApiClient::listPlans()
{
    // Asks for inactive plans as well, so callers that offer plans for sale must filter by
    // themselves.
    const Query query{{QStringLiteral("include_inactive"), QStringLiteral("1")}};
    co_return readList<Plan>(unwrapDataList(co_await apiRequest("GET", QStringLiteral("/plans"), {}, query)));
}

QCoro::Task<Plan> ApiClient::createPlan(QString name, PlanType type, qint64 durationDays, qint64 price,
                                        PlanAudience audience)
{
    // The server reads the keys in this order.
    sync::OutboxPayload fields;
    // A QJsonObject would send audience, duration_days, name, price, type instead, so the body is
    // built as ordered text.
    fields.add(QStringLiteral("name"), name);
    fields.add(QStringLiteral("type"), wireText(type));
    fields.add(QStringLiteral("duration_days"), durationDays);
    fields.add(QStringLiteral("price"), price);
    fields.add(QStringLiteral("audience"), wireText(audience));
    const ApiBody body = JsonText{fields.toJsonText().toUtf8()};
    co_return Plan::fromJson(unwrapData(co_await apiRequest("POST", QStringLiteral("/plans"), body)));
}

QCoro::Task<Plan> ApiClient::updatePlan(qint64 planId, PlanChanges changes)
{
    // Only the given values, in this order; {} when none is given.
    sync::OutboxPayload fields;
    // Presence decides here too: a price of 0 with isActive false sends "price" and then
    // "is_active", and nothing else.
    if (changes.name) fields.add(QStringLiteral("name"), *changes.name);
    if (changes.price) fields.add(QStringLiteral("price"), *changes.price);
    if (changes.isActive) fields.add(QStringLiteral("is_active"), *changes.isActive);
    if (changes.sortOrder) fields.add(QStringLiteral("sort_order"), *changes.sortOrder);
    if (changes.audience) fields.add(QStringLiteral("audience"), wireText(*changes.audience));
    const ApiBody body = JsonText{fields.toJsonText().toUtf8()};
    co_return Plan::fromJson(
        unwrapData(co_await apiRequest("PATCH", QStringLiteral("/plans/") + QString::number(planId), body)));
}

QCoro::Task<QList<PriceHistory>> ApiClient::planPriceHistory(qint64 planId)
{
    const QString path = QStringLiteral("/plans/") + QString::number(planId) + QStringLiteral("/price-history");
    co_return readList<PriceHistory>(unwrapDataList(co_await apiRequest("GET", path)));
}

QCoro::Task<QJsonObject> ApiClient::uploadMemberPhoto(QString memberId, QString filePath)
{
    const ApiBody body = MultipartFile{QStringLiteral("photo"), filePath};
    // Member ids are text, unlike the numeric plan and staff ids, so they must be encoded before
    // they join a path.
    const QString path = QStringLiteral("/members/") + pathSegment(memberId) + QStringLiteral("/photo");
    co_return unwrapData(co_await apiRequest("POST", path, body));
}

QCoro::Task<QJsonObject> ApiClient::deleteMemberPhoto(QString memberId)
{
    const QString path = QStringLiteral("/members/") + pathSegment(memberId) + QStringLiteral("/photo");
    co_return unwrapData(co_await apiRequest("DELETE", path));
}

QCoro::Task<CardMessage> ApiClient::sendMemberCard(QString memberId)
{
    const QString path = QStringLiteral("/members/") + pathSegment(memberId) + QStringLiteral("/card/send");
    // The explicit empty object sends {} as JSON, where leaving the argument out would use the
    // default body.
    co_return CardMessage::fromJson(unwrapData(co_await apiRequest("POST", path, QJsonObject())));
}

QCoro::Task<std::optional<CardMessage>> ApiClient::lastCardMessage(QString memberId)
{
    const Query query{{QStringLiteral("type"), QStringLiteral("card")},
                      {QStringLiteral("member_id"), memberId},
                      {QStringLiteral("limit"), QStringLiteral("1")}};
    const QList<QJsonObject> list = unwrapDataList(co_await apiRequest("GET", QStringLiteral("/messages"), {}, query));
    // No message yet is a normal result and gives nullopt; a failed request throws instead.
    if (list.isEmpty()) co_return std::nullopt;
    co_return CardMessage::fromJson(list.first());
}

QCoro::Task<PullResponse> ApiClient::pullChanges(std::optional<QString> cursor)
{
    Query query;
    // An empty cursor counts as none and starts from the beginning, so an empty "cursor" value is
    // not sent.
    if (cursor && !cursor->isEmpty()) query.append({QStringLiteral("cursor"), *cursor});
    query.append({QStringLiteral("limit"), QStringLiteral("500")});
    // The whole answer is passed on, not just its "data", so that the page can be read together
    // with what stands beside it.
    co_return PullResponse::fromJson(co_await apiRequest("GET", QStringLiteral("/sync/pull"), {}, query));
}

QCoro::Task<PushResponse> ApiClient::pushOps(QString deviceId, QList<SyncOp> ops, QDateTime sentAt)
{
    QJsonArray list;
    // Operations keep the order of the given list; an empty list still sends an empty "ops" array.
    for (const SyncOp& op : ops) list.append(op.toJson());
    const QJsonObject body{{"device_id", deviceId}, {"sent_at", json::instantText(sentAt)}, {"ops", list}};
    co_return PushResponse::fromJson(unwrapData(co_await apiRequest("POST", QStringLiteral("/sync/push"), body)));
}

QCoro::Task<NotificationsPage> ApiClient::listNotifications(std::optional<QString> cursor)
{
    Query query;
    // Same cursor rule as the sync pull, with pages of at most 50 asked for.
    if (cursor && !cursor->isEmpty()) query.append({QStringLiteral("cursor"), *cursor});
    query.append({QStringLiteral("limit"), QStringLiteral("50")});
    co_return NotificationsPage::fromJson(co_await apiRequest("GET", QStringLiteral("/notifications"), {}, query));
}

QCoro::Task<UserNotification> ApiClient::markNotificationRead(qint64 notificationId)
{
    const QString path = QStringLiteral("/notifications/") + QString::number(notificationId) + QStringLiteral("/read");
    co_return UserNotification::fromJson(unwrapData(co_await apiRequest("PATCH", path)));
}

QCoro::Task<QJsonObject> ApiClient::markAllNotificationsRead()
{
    co_return co_await apiRequest("POST", QStringLiteral("/notifications/read-all"));
}

// All three arguments are strings with the currency first; the dates go out as given, so the
// caller must format them.
QCoro::Task<ReportSummary> ApiClient::summaryReport(QString currency, QString from, QString to)
{
    const Query query{
        {QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("currency"), currency}};
    co_return ReportSummary::fromJson(
        unwrapData(co_await apiRequest("GET", QStringLiteral("/reports/summary"), {}, query)));
}

QCoro::Task<RevenueReport> ApiClient::revenueReport(QString currency, QString from, ReportGranularity granularity,
                                                    QString to)
{
    const Query query{{QStringLiteral("granularity"), wireText(granularity)},
                      {QStringLiteral("from"), from},
                      {QStringLiteral("to"), to},
                      {QStringLiteral("currency"), currency}};
    // The granularity is handed to the reader along with the answer, so the report is read by the
    // same value that was asked for.
    co_return RevenueReport::fromResponse(co_await apiRequest("GET", QStringLiteral("/reports/revenue"), {}, query),
                                          granularity);
}

QCoro::Task<CashBook> ApiClient::cashBookReport(QString currency, QString date)
{
    const Query query{{QStringLiteral("date"), date}, {QStringLiteral("currency"), currency}};
    // The requested date goes to the reader as well, next to the server's answer.
    co_return CashBook::fromResponse(co_await apiRequest("GET", QStringLiteral("/reports/cash-book"), {}, query), date);
}

QCoro::Task<FrequentGuestsReport> ApiClient::frequentGuestsReport(QString currency, QString month)
{
    // The minimum of 4 is fixed here; the caller chooses only the month and the currency.
    const Query query{{QStringLiteral("month"), month},
                      {QStringLiteral("min"), QStringLiteral("4")},
                      {QStringLiteral("currency"), currency}};
    co_return FrequentGuestsReport::fromResponse(
        co_await apiRequest("GET", QStringLiteral("/reports/frequent-guests"), {}, query), month);
}

QCoro::Task<QList<ReportSubscription>> ApiClient::customPricesReport(QString from, QString to)
{
    const Query query{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
    co_return readList<ReportSubscription>(
        unwrapDataList(co_await apiRequest("GET", QStringLiteral("/reports/custom-prices"), {}, query)));
}

QCoro::Task<QList<ReportMember>> ApiClient::inactiveMembersReport()
{
    // The period is fixed at 14 days for every caller; text shown beside this list has to agree
    // with it.
    const Query query{{QStringLiteral("days"), QStringLiteral("14")}};
    co_return readList<ReportMember>(
        unwrapDataList(co_await apiRequest("GET", QStringLiteral("/reports/inactive"), {}, query)));
}

QCoro::Task<QList<ReportMember>> ApiClient::expiringMembersReport()
{
    // Looks 7 days ahead, also fixed here and separate from the 14 of the inactive list.
    const Query query{{QStringLiteral("days"), QStringLiteral("7")}};
    co_return readList<ReportMember>(
        unwrapDataList(co_await apiRequest("GET", QStringLiteral("/reports/expiring"), {}, query)));
}

}  // namespace korvane::server
