#pragma once
// The one failure type of server calls, the status/code mapping and the shared
// user texts for failed server calls and refused local writes.
#include "app/server/http_types.h"

#include <QJsonObject>
#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace korvane::server {

enum class ApiErrorCode {
    unauthenticated,
    forbidden,
    notFound,
    validationFailed,
    rateLimited,
    conflict,
    network,
    server
};

QString apiErrorCodeName(ApiErrorCode code);

class ApiException : public std::exception {
public:
    ApiException(ApiErrorCode code, std::optional<QString> message = std::nullopt, QJsonObject details = {},
                 std::optional<int> status = std::nullopt);

    ApiErrorCode code() const { return m_code; }
    const std::optional<QString>& message() const { return m_message; }
    const QJsonObject& details() const { return m_details; }
    std::optional<int> status() const { return m_status; }

    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    ApiErrorCode m_code;
    std::optional<QString> m_message;
    QJsonObject m_details;
    std::optional<int> m_status;
    std::string m_what;
};

// Refusals of local writes.
class NotAllowed : public std::exception {
public:
    explicit NotAllowed(QString action) : action(std::move(action)), m_what(toString().toStdString()) {}
    QString toString() const { return QStringLiteral("NotAllowed(") + action + QLatin1Char(')'); }
    const char* what() const noexcept override { return m_what.c_str(); }
    QString action;

private:
    std::string m_what;
};

class InvalidState : public std::exception {
public:
    explicit InvalidState(QString code) : code(std::move(code)), m_what(toString().toStdString()) {}
    QString toString() const { return QStringLiteral("InvalidState(") + code + QLatin1Char(')'); }
    const char* what() const noexcept override { return m_what.c_str(); }
    QString code;

private:
    std::string m_what;
};

ApiErrorCode apiErrorCodeOf(const std::optional<QString>& codeText, std::optional<int> status);
ApiException apiErrorOf(const TransportFailure& failure);

// The language of the current texts: "en" gives the English texts, anything else Arabic.
QString errorMessageFor(const ApiException& e, const QString& languageCode);
// The text for a failure that has none of its own.
QString unexpectedErrorMessage(const QString& languageCode);
std::optional<QString> fieldErrorOf(const ApiException& e, const QString& field);
QString localWriteErrorMessage(const QString& languageCode, std::exception_ptr error);

}  // namespace korvane::server
