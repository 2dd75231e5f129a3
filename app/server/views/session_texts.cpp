/*
 * Chooses the wording the session screens show and builds the links they open. Each function is
 * free of state: it reduces the language to English or not, picks an AppText by the situation and
 * returns finished text. Failures arrive on two paths, server answers through loginErrorText and
 * everything caught locally through localFailureText. The sign-out pair works from one count of
 * unsent operations, and the two link builders turn a phone number into a chat or call address.
 */
#include "app/server/views/session_texts.h"

#include "app/database/db_error.h"
#include "app/frame/plural.h"
#include "app/members/core/phone_number.h"
#include "app/server/server_texts.h"

namespace korvane::sessionviews {

namespace {
bool english(const QString& language)
{
    return language == QStringLiteral("en");
}
}  // namespace

// Both refusal codes share one text, so the form never says whether the number or the password was
// wrong. A code without its own case shows the exception's own message unchanged if it has one,
// else the generic text.
QString loginErrorText(const server::ApiException& e, const QString& language)
{
    const bool en = english(language);
    switch (e.code()) {
    case server::ApiErrorCode::unauthenticated:
    case server::ApiErrorCode::validationFailed:
        return texts::wrongCredentials.pick(en);
    case server::ApiErrorCode::network:
        return texts::serverUnreachable.pick(en);
    case server::ApiErrorCode::rateLimited:
        return server::texts::tooManyAttempts.pick(en);
    default:
        if (e.message()) return *e.message();
        return server::unexpectedErrorMessage(language);
    }
}

// `error` must hold an exception, since rethrowing a null pointer is undefined.
QString localFailureText(const std::exception_ptr& error, const QString& language)
{
    try {
        // Rethrowing inside the try is how the stored exception's type is found; nothing leaves
        // this function.
        std::rethrow_exception(error);
    } catch (const db::DbError&) {
        return server::localWriteErrorMessage(language, error);
    } catch (...) {
        return server::unexpectedErrorMessage(language);
    }
}

QString signOutMessage(qint64 count, const frame::GymContext& context)
{
    // Any locale but "en" becomes "ar", so the lookup below gets one of these two.
    const QString language = context.locale() == QStringLiteral("en") ? QStringLiteral("en") : QStringLiteral("ar");
    if (count <= 0) return texts::signOutNothingPending.pick(english(language));
    // Digits are localized last, once the count stands in the sentence.
    return context.localizeDigits(frame::lookupAppLocalizations(language)->unsentOpsWarning(count));
}

QString signOutConfirmLabel(qint64 count, const QString& language)
{
    return (count > 0 ? texts::signOutAndDelete : frame::texts::signOut).pick(english(language));
}

// The number line is added only when the typed text normalizes to a phone number; otherwise the
// message is the greeting sentence alone.
QString forgotPasswordMessage(const QString& phoneText, const QString& country, const QString& language)
{
    const std::optional<QString> number = members::normalizePhoneE164(phoneText, country);
    const bool en = english(language);
    QString text = texts::forgotMessage.pick(en);
    if (number) text += texts::forgotMessageNumberPrefix.pick(en) + *number;
    return text;
}

// The three fields are checked independently, so several errors can show at once: new "abc" with
// an empty confirmation gives both the length and the mismatch error. Texts are compared exactly,
// without trimming.
PasswordErrors validatePasswordChange(const QString& current, const QString& fresh, const QString& confirmation,
                                      const QString& currentServerError, const QString& language)
{
    const bool en = english(language);
    PasswordErrors e;
    // The server's error wins over the empty check and keeps the result invalid until the caller
    // passes an empty string.
    if (!currentServerError.isEmpty()) {
        e.current = currentServerError;
    } else if (current.isEmpty()) {
        e.current = texts::enterPassword.pick(en);
    }
    // Length comes before sameness: "abc" for both current and new reports the length. size()
    // counts UTF-16 units.
    if (fresh.size() < 8) {
        e.fresh = texts::atLeast8Characters.pick(en);
    } else if (fresh == current) {
        e.fresh = texts::sameAsCurrent.pick(en);
    }
    if (confirmation != fresh) {
        e.confirmation = texts::passwordsDiffer.pick(en);
    }
    return e;
}

// The number is reduced to digits: "+12 (34) 5" gives chatBase + "/12345". chatBase must not end
// in "/", as one is added here.
QUrl supportWhatsAppUri(const QString& chatBase, const QString& number, const QString& message)
{
    QString digits;
    for (const QChar c : frame::toWesternDigits(number)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    }
    QString text = chatBase + QLatin1Char('/') + digits;
    // Encoding keeps the message in one query value: "a&b" becomes "a%26b".
    if (!message.isEmpty()) text += QStringLiteral("?text=") + QString::fromUtf8(QUrl::toPercentEncoding(message));
    return QUrl(text, QUrl::StrictMode);
}

// The parts are set directly, so "+12345" gives "tel:+12345" with no parsing or digit filtering.
QUrl telUri(const QString& number)
{
    QUrl u;
    u.setScheme(QStringLiteral("tel"));
    u.setPath(number);
    return u;
}

}  // namespace korvane::sessionviews
