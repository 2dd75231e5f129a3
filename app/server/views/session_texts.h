#pragma once
// Texts and rules of the session screens, free of views so they can be tested.
#include "app/frame/gym_context.h"
#include "app/server/api_error.h"

#include <QString>
#include <QUrl>

#include <exception>

namespace korvane::sessionviews {

// The error shown under the sign-in form.
QString loginErrorText(const server::ApiException& e, const QString& language);
// The error shown under a form for a failure that is not the server's answer: the
// local-save text when the local database failed, the generic text for anything else.
QString localFailureText(const std::exception_ptr& error, const QString& language);
// The line of the sign-out sheet for `count` unsent operations (0: the reassuring line).
QString signOutMessage(qint64 count, const frame::GymContext& context);
QString signOutConfirmLabel(qint64 count, const QString& language);
// The prefilled support chat text of the password-recovery sheet.
QString forgotPasswordMessage(const QString& phoneText, const QString& country, const QString& language);

// The change-password fields' errors, in order: current, new, confirmation (empty: valid).
struct PasswordErrors {
    QString current;
    QString fresh;
    QString confirmation;
    bool valid() const { return current.isEmpty() && fresh.isEmpty() && confirmation.isEmpty(); }
};
PasswordErrors validatePasswordChange(const QString& current, const QString& fresh, const QString& confirmation,
                                      const QString& currentServerError, const QString& language);

// Links opened outside the app: only web pages, WhatsApp chats, calls and mail. Any
// other scheme (a file, a program) from outside data is refused.
bool isSafeExternalUrl(const QUrl& url);
// WhatsApp's click-to-chat address for a number, with the message as "?text=".
QUrl supportWhatsAppUri(const QString& chatBase, const QString& number, const QString& message);
QUrl telUri(const QString& number);

}  // namespace korvane::sessionviews
