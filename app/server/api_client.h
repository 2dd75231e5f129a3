#pragma once
// The app's one client of the gym's server: the request helper with its envelope
// and error mapping, the three interceptors, and one operation per endpoint.
#include "app/server/api_error.h"
#include "app/server/http_client.h"
#include "app/server/models.h"
#include "app/server/report_models.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>

namespace korvane::server {

// A multipart body with one file field, read from a local path.
struct MultipartFile {
    QString field;
    QString path;
};
// A JSON object already encoded, for bodies whose keys go in a set order (QJsonObject
// sorts them).
struct JsonText {
    QByteArray json;
};
using ApiBody = std::variant<std::monostate, QJsonObject, MultipartFile, JsonText>;
using Query = QList<QPair<QString, QString>>;

// Envelope helpers. A present member of the wrong type fails with FormatError.
QJsonObject unwrapData(const QJsonObject& answer);
QList<QJsonObject> unwrapDataList(const QJsonObject& answer);
QJsonObject responseMeta(const QJsonObject& answer);

// Stamps the app's headers; the device and app headers go only to the API host.
class RequestHeadersInterceptor : public HttpInterceptor {
public:
    RequestHeadersInterceptor(std::function<QCoro::Task<QString>()> deviceId, QString appVersion,
                              std::function<QString()> languageCode);
    QCoro::Task<> onRequest(HttpRequest& request) override;

private:
    std::function<QCoro::Task<QString>()> m_deviceId;
    QString m_appVersion;
    std::function<QString()> m_languageCode;
};

// Attaches the token and reacts to a 401 answer to a request that carried it.
class UnauthorizedInterceptor : public HttpInterceptor {
public:
    UnauthorizedInterceptor(std::function<QCoro::Task<std::optional<QString>>()> token,
                            std::function<void()> onUnauthorized);
    QCoro::Task<> onRequest(HttpRequest& request) override;
    void onFailure(const HttpRequest& request, const TransportFailure& failure) override;

private:
    std::function<QCoro::Task<std::optional<QString>>()> m_token;
    std::function<void()> m_onUnauthorized;
};

// Hands "x-app-latest" / "x-app-min" of the API host's answers to the update state.
class AppVersionInterceptor : public HttpInterceptor {
public:
    explicit AppVersionInterceptor(std::function<void(QString latest, QString min)> onAppVersionHeaders);
    void onResponse(const HttpRequest& request, const HttpResponse& response) override;
    void onFailure(const HttpRequest& request, const TransportFailure& failure) override;

private:
    void apply(const HttpRequest& request, const HttpResponse& response);
    std::function<void(QString, QString)> m_onAppVersionHeaders;
};

struct PlanChanges {
    std::optional<QString> name{};
    std::optional<qint64> price{};
    std::optional<bool> isActive{};
    std::optional<qint64> sortOrder{};
    std::optional<PlanAudience> audience{};
};

// The operations, on an interface so callers can be given another implementation.
class ApiClient {
public:
    virtual ~ApiClient() = default;

    virtual QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, ApiBody body = {},
                                                Query query = {}) = 0;
    virtual QCoro::Task<> download(QUrl url, QString filePath) = 0;

    // Session and account
    QCoro::Task<LoginResponse> login(DeviceInfo device, QString password, QString phone);
    QCoro::Task<MeResponse> fetchMe();
    QCoro::Task<QJsonObject> logout();
    QCoro::Task<QJsonObject> changePassword(QString current, QString newPassword);
    QCoro::Task<QJsonObject> requestAccountDeletion(std::optional<QString> note);
    QCoro::Task<QJsonObject> uploadPushToken(std::optional<QString> token);

    // Gym, staff, WhatsApp link, export
    QCoro::Task<Gym> updateGym(QJsonObject changes);
    QCoro::Task<Gym> updateCardSettings(CardSettings settings);
    QCoro::Task<Gym> uploadGymLogo(QString filePath);
    QCoro::Task<QList<User>> listStaff();
    QCoro::Task<User> createStaff(QString name, QString password, QString phone, UserRole role);
    QCoro::Task<User> updateStaff(qint64 userId, std::optional<bool> isActive, std::optional<QString> password);
    QCoro::Task<GymWhatsApp> fetchWhatsApp();
    QCoro::Task<WhatsAppLink> linkWhatsApp();
    QCoro::Task<QJsonObject> unlinkWhatsApp();
    QCoro::Task<QUrl> createExportLink();

    // Plans
    QCoro::Task<QList<Plan>> listPlans();
    QCoro::Task<Plan> createPlan(QString name, PlanType type, qint64 durationDays, qint64 price, PlanAudience audience);
    QCoro::Task<Plan> updatePlan(qint64 planId, PlanChanges changes);
    QCoro::Task<QList<PriceHistory>> planPriceHistory(qint64 planId);

    // Members and member cards
    QCoro::Task<QJsonObject> uploadMemberPhoto(QString memberId, QString filePath);
    QCoro::Task<QJsonObject> deleteMemberPhoto(QString memberId);
    QCoro::Task<CardMessage> sendMemberCard(QString memberId);
    QCoro::Task<std::optional<CardMessage>> lastCardMessage(QString memberId);

    // Synchronisation and notifications
    QCoro::Task<PullResponse> pullChanges(std::optional<QString> cursor);
    QCoro::Task<PushResponse> pushOps(QString deviceId, QList<SyncOp> ops, QDateTime sentAt);
    QCoro::Task<NotificationsPage> listNotifications(std::optional<QString> cursor);
    QCoro::Task<UserNotification> markNotificationRead(qint64 notificationId);
    QCoro::Task<QJsonObject> markAllNotificationsRead();

    // Reports
    QCoro::Task<ReportSummary> summaryReport(QString currency, QString from, QString to);
    QCoro::Task<RevenueReport> revenueReport(QString currency, QString from, ReportGranularity granularity, QString to);
    QCoro::Task<CashBook> cashBookReport(QString currency, QString date);
    QCoro::Task<FrequentGuestsReport> frequentGuestsReport(QString currency, QString month);
    QCoro::Task<QList<ReportSubscription>> customPricesReport(QString from, QString to);
    QCoro::Task<QList<ReportMember>> inactiveMembersReport();
    QCoro::Task<QList<ReportMember>> expiringMembersReport();
};

struct ApiClientConfig {
    HttpOptions http;
    std::function<QCoro::Task<QString>()> deviceId;
    QString appVersion;
    std::function<QString()> languageCode;
    std::function<QCoro::Task<std::optional<QString>>()> token;
    // Looked up when needed, so a later binding of the callback applies.
    std::function<void()> onUnauthorized;
    std::function<void(QString latest, QString min)> onAppVersionHeaders;
    qint64 downloadMaxBytes = 20 * 1024 * 1024;
};

class HttpApiClient : public ApiClient {
public:
    explicit HttpApiClient(ApiClientConfig config);
    ~HttpApiClient() override;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, ApiBody body = {}, Query query = {}) override;
    QCoro::Task<> download(QUrl url, QString filePath) override;
    void close();

private:
    HttpClient m_http;
    qint64 m_downloadMaxBytes;
};

// One path segment from an id, percent-encoded so it can never change the path.
QString pathSegment(const QString& id);

}  // namespace korvane::server
