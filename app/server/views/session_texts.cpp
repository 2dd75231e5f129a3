#include "app/server/views/session_texts.h"

#include "app/database/db_error.h"
#include "app/frame/plural.h"
#include "app/members/core/phone_number.h"

namespace korvane::sessionviews {

namespace {
bool english(const QString& language) { return language == QStringLiteral("en"); }
}  // namespace

QString loginErrorText(const server::ApiException& e, const QString& language)
{
    const bool en = english(language);
    switch (e.code()) {
    case server::ApiErrorCode::unauthenticated:
    case server::ApiErrorCode::validationFailed:
        return en ? QStringLiteral("Wrong phone number or password. Check both; if you forgot the password, ask the gym owner.")
                  : QStringLiteral("رقم الهاتف أو كلمة المرور غير صحيحة. تحقق منهما، وإن نسيت كلمة المرور اطلبها من مالك النادي.");
    case server::ApiErrorCode::network:
        return en ? QStringLiteral("Couldn't reach the server. Check the internet connection, then tap Sign in again.")
                  : QStringLiteral("تعذّر الوصول إلى الخادم. تحقق من الإنترنت ثم اضغط «دخول» مرة أخرى.");
    case server::ApiErrorCode::rateLimited:
        return en ? QStringLiteral("Too many attempts. Wait a minute and try again.")
                  : QStringLiteral("محاولات كثيرة. انتظر دقيقة ثم حاول مرة أخرى.");
    default:
        if (e.message()) return *e.message();
        return server::unexpectedErrorMessage(language);
    }
}

QString localFailureText(const std::exception_ptr& error, const QString& language)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::DbError&) {
        return server::localWriteErrorMessage(language, error);
    } catch (...) {
        return server::unexpectedErrorMessage(language);
    }
}

QString signOutMessage(qint64 count, const frame::GymContext& context)
{
    const QString language = context.locale() == QStringLiteral("en") ? QStringLiteral("en") : QStringLiteral("ar");
    if (count <= 0) {
        return language == QStringLiteral("en")
                   ? QStringLiteral("Your gym data is saved on the server and comes back when you sign in again.")
                   : QStringLiteral("بيانات النادي محفوظة على الخادم، وستعود عند تسجيل الدخول مرة أخرى.");
    }
    const QString n = frame::formatCompactCount(count, language);
    frame::PluralForms forms;
    if (language == QStringLiteral("en")) {
        forms.one = QStringLiteral("1 operation has not reached the server yet and will be deleted from this phone permanently.");
        forms.other = n + QStringLiteral(" operations have not reached the server yet and will be deleted from this phone permanently.");
    } else {
        forms.one = QStringLiteral("توجد عملية واحدة لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.");
        forms.two = QStringLiteral("توجد عمليتان لم تُرفعا إلى الخادم بعد وستُحذفان من هذا الهاتف نهائياً.");
        forms.few = QStringLiteral("توجد ") + n + QStringLiteral(" عمليات لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.");
        forms.other = QStringLiteral("توجد ") + n + QStringLiteral(" عملية لم تُرفع إلى الخادم بعد وستُحذف من هذا الهاتف نهائياً.");
    }
    return context.localizeDigits(frame::selectPluralForm(count, language, forms));
}

QString signOutConfirmLabel(qint64 count, const QString& language)
{
    if (english(language)) return count > 0 ? QStringLiteral("Sign out and delete them") : QStringLiteral("Sign out");
    return count > 0 ? QStringLiteral("خروج وحذف العمليات") : QStringLiteral("تسجيل الخروج");
}

QString forgotPasswordMessage(const QString& phoneText, const QString& country, const QString& language)
{
    const std::optional<QString> number = members::normalizePhoneE164(phoneText, country);
    if (english(language)) {
        return number ? QStringLiteral("Hello, I forgot the password of my korvane account. Sign-in number: ") + *number
                      : QStringLiteral("Hello, I forgot the password of my korvane account.");
    }
    return number ? QStringLiteral("مرحباً، نسيت كلمة مرور حسابي في كورفان. رقم الدخول: ") + *number
                  : QStringLiteral("مرحباً، نسيت كلمة مرور حسابي في كورفان.");
}

PasswordErrors validatePasswordChange(const QString& current, const QString& fresh, const QString& confirmation,
                                      const QString& currentServerError, const QString& language)
{
    const bool en = english(language);
    PasswordErrors e;
    if (!currentServerError.isEmpty()) {
        e.current = currentServerError;
    } else if (current.isEmpty()) {
        e.current = en ? QStringLiteral("Enter your password.") : QStringLiteral("اكتب كلمة المرور.");
    }
    if (fresh.size() < 8) {
        e.fresh = en ? QStringLiteral("At least 8 characters.") : QStringLiteral("8 أحرف على الأقل.");
    } else if (fresh == current) {
        e.fresh = en ? QStringLiteral("Choose a password different from the current one.")
                     : QStringLiteral("اختر كلمة مرور مختلفة عن الحالية.");
    }
    if (confirmation != fresh) {
        e.confirmation = en ? QStringLiteral("The passwords don't match.") : QStringLiteral("كلمتا المرور غير متطابقتين.");
    }
    return e;
}

bool isSafeExternalUrl(const QUrl& url)
{
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https")) return !url.host().isEmpty();
    return scheme == QStringLiteral("tel") || scheme == QStringLiteral("mailto");
}

QUrl supportWhatsAppUri(const QString& chatBase, const QString& number, const QString& message)
{
    QString digits;
    for (const QChar c : frame::toWesternDigits(number)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    }
    QString text = chatBase + QLatin1Char('/') + digits;
    if (!message.isEmpty()) text += QStringLiteral("?text=") + QString::fromUtf8(QUrl::toPercentEncoding(message));
    return QUrl(text, QUrl::StrictMode);
}

QUrl telUri(const QString& number)
{
    QUrl u;
    u.setScheme(QStringLiteral("tel"));
    u.setPath(number);
    return u;
}

}  // namespace korvane::sessionviews
