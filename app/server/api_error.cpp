/*
 * Turns failed server calls into ApiException, and turns those exceptions into the text a user
 * sees. A TransportFailure enters apiErrorOf, which reads the JSON error envelope if there is one
 * and lets apiErrorCodeOf settle the code. errorMessageFor and fieldErrorOf then work from the
 * resulting exception alone. Refused local writes take a separate path through
 * localWriteErrorMessage.
 */
#include "app/server/api_error.h"

#include "app/server/server_texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

namespace korvane::server {

std::optional<QByteArray> findHeader(const HeaderList& headers, const QByteArray& name)
{
    // The first match wins, and nullopt keeps an absent header distinct from one with an empty
    // value.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

void setHeader(HeaderList& headers, const QByteArray& name, const QByteArray& value)
{
    // Drops every entry of that name in whatever case, so setting "authorization" replaces
    // "Authorization" and exactly one entry remains, at the end of the list.
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

bool HttpResponse::isJson() const
{
    // Parameters and case are ignored: "Application/JSON; charset=utf-8" is reduced to
    // "application/json". The suffix test also admits types such as "application/problem+json",
    // and a missing header gives false.
    const QByteArray type = header("Content-Type").value_or(QByteArray()).toLower();
    const QByteArray mime = type.split(';').first().trimmed();
    return mime == "application/json" || mime.endsWith("+json");
}

// These names are for diagnostics and differ from the server's spelling: "notFound" here is
// "not_found" in kCodes, so the two are not interchangeable.
QString apiErrorCodeName(ApiErrorCode code)
{
    switch (code) {
    case ApiErrorCode::unauthenticated:
        return QStringLiteral("unauthenticated");
    case ApiErrorCode::forbidden:
        return QStringLiteral("forbidden");
    case ApiErrorCode::notFound:
        return QStringLiteral("notFound");
    case ApiErrorCode::validationFailed:
        return QStringLiteral("validationFailed");
    case ApiErrorCode::rateLimited:
        return QStringLiteral("rateLimited");
    case ApiErrorCode::conflict:
        return QStringLiteral("conflict");
    case ApiErrorCode::network:
        return QStringLiteral("network");
    case ApiErrorCode::server:
        return QStringLiteral("server");
    }
    return {};
}

ApiException::ApiException(ApiErrorCode code, std::optional<QString> message, QJsonObject details,
                           std::optional<int> status)
    : m_code(code), m_message(std::move(message)), m_details(std::move(details)), m_status(status)
{
    // Built in the body because toString() reads the other members, which must be initialised
    // first. Keeping the text in a member lets what() return a pointer that lives as long as the
    // exception.
    m_what = toString().toStdString();
}

QString ApiException::toString() const
{
    // One arg() call fills all three places at once, so a "%1" inside a server message is not
    // substituted again. A 403 without a message reads "ApiException(forbidden, 403, null)".
    return QStringLiteral("ApiException(%1, %2, %3)")
        .arg(apiErrorCodeName(m_code), m_status ? QString::number(*m_status) : QStringLiteral("null"),
             m_message.value_or(QStringLiteral("null")));
}

ApiErrorCode apiErrorCodeOf(const std::optional<QString>& codeText, std::optional<int> status)
{
    static const std::pair<const char*, ApiErrorCode> kCodes[] = {{"unauthenticated", ApiErrorCode::unauthenticated},
                                                                  {"forbidden", ApiErrorCode::forbidden},
                                                                  {"not_found", ApiErrorCode::notFound},
                                                                  {"validation_failed", ApiErrorCode::validationFailed},
                                                                  {"rate_limited", ApiErrorCode::rateLimited},
                                                                  {"conflict", ApiErrorCode::conflict}};
    // The code in the body outranks the status: "conflict" with status 422 gives conflict. The
    // match is exact, and an unknown code falls through to the status, so "plan_missing" with 404
    // gives notFound.
    if (codeText) {
        for (const auto& [text, code] : kCodes) {
            if (*codeText == QLatin1String(text)) return code;
        }
    }
    // A missing status becomes 0 and, like 500 or any unlisted value, ends as server.
    switch (status.value_or(0)) {
    case 401:
        return ApiErrorCode::unauthenticated;
    case 403:
        return ApiErrorCode::forbidden;
    case 404:
        return ApiErrorCode::notFound;
    case 409:
        return ApiErrorCode::conflict;
    case 422:
        return ApiErrorCode::validationFailed;
    case 429:
        return ApiErrorCode::rateLimited;
    default:
        return ApiErrorCode::server;
    }
}

ApiException apiErrorOf(const TransportFailure& failure)
{
    switch (failure.kind) {
    case FailureKind::badResponse: {
        const HttpResponse response = failure.response.value_or(HttpResponse{});
        std::optional<QString> codeText;
        std::optional<QString> message;
        QJsonObject details;
        // An HTML error page or malformed JSON leaves code, message and details empty, so the
        // status alone decides. With 404 and {"error":{"code":"not_found","message":"No plan"}}
        // the result is notFound carrying "No plan".
        if (response.isJson()) {
            const QJsonDocument doc = QJsonDocument::fromJson(response.body);
            const QJsonValue error = doc.isObject() ? doc.object().value(QLatin1String("error")) : QJsonValue();
            if (error.isObject()) {
                const QJsonObject e = error.toObject();
                // A code or message that is not a text counts as absent.
                if (e.value(QLatin1String("code")).isString()) codeText = e.value(QLatin1String("code")).toString();
                if (e.value(QLatin1String("message")).isString())
                    message = e.value(QLatin1String("message")).toString();
                if (e.value(QLatin1String("details")).isObject())
                    details = e.value(QLatin1String("details")).toObject();
            }
        }
        return ApiException(apiErrorCodeOf(codeText, response.status), message, details, response.status);
    }
    case FailureKind::badCertificate:
    case FailureKind::cancel:
    case FailureKind::unknown:
        // An ApiException stored in the failure is returned unchanged, which is how the forbidden
        // error from tooLargeFailure() survives its cancel wrapper. Rethrowing is needed to learn
        // the stored type; anything else falls through to network.
        if (failure.error) {
            try {
                std::rethrow_exception(failure.error);
            } catch (const ApiException& e) {
                return e;
            } catch (...) {
            }
        }
        [[fallthrough]];
    default:
        return ApiException(ApiErrorCode::network);
    }
}

namespace {
bool english(const QString& languageCode)
{
    // A prefix test, so regional forms such as "en_GB" count as English too.
    return languageCode.startsWith(QLatin1String("en"));
}
}  // namespace

QString errorMessageFor(const ApiException& e, const QString& languageCode)
{
    // For the three codes named below the app's own text is used even if the server sent a
    // message. Other codes show the server's message as it came, with the general text as the
    // fallback.
    const bool en = english(languageCode);
    switch (e.code()) {
    case ApiErrorCode::network:
        return texts::needsInternet.pick(en);
    case ApiErrorCode::forbidden:
        return texts::ownerOnly.pick(en);
    case ApiErrorCode::rateLimited:
        return texts::tooManyAttempts.pick(en);
    default:
        if (e.message()) return *e.message();
        return unexpectedErrorMessage(languageCode);
    }
}

QString unexpectedErrorMessage(const QString& languageCode)
{
    return texts::unexpectedError.pick(english(languageCode));
}

std::optional<QString> fieldErrorOf(const ApiException& e, const QString& field)
{
    // The details map a field to a text or to a list, of which only the first entry is used:
    // {"phone":["Too short","Digits only"]} gives "Too short". An absent field, an empty list or a
    // value of another type gives nullopt.
    const QJsonValue v = e.details().value(field);
    if (v.isString()) return v.toString();
    if (v.isArray() && !v.toArray().isEmpty()) {
        const QJsonValue first = v.toArray().first();
        if (first.isString()) return first.toString();
        if (first.isObject() || first.isArray())
            return QString::fromUtf8(QJsonDocument::fromVariant(first.toVariant()).toJson(QJsonDocument::Compact));
        // Null needs its own case because a null QVariant converts to an empty string; numbers and
        // booleans convert as expected, 5 to "5".
        if (first.isNull()) return QStringLiteral("null");
        return first.toVariant().toString();
    }
    return std::nullopt;
}

QString localWriteErrorMessage(const QString& languageCode, std::exception_ptr error)
{
    const bool en = english(languageCode);
    bool notAllowed = false;
    // Rethrowing a null exception_ptr is undefined, hence the check. Only NotAllowed gets its own
    // text; a null error, InvalidState and everything else give the save-failed text.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const NotAllowed&) {
            notAllowed = true;
        } catch (...) {
        }
    }
    return (notAllowed ? texts::notAvailableForAccount : texts::localSaveFailed).pick(en);
}

}  // namespace korvane::server
