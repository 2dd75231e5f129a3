#include "app/server/views/session_screens.h"

#include "app/frame/frame_providers.h"
#include "app/members/core/phone_number.h"
#include "app/server/session/session_providers.h"
#include "app/server/views/session_texts.h"
#include "app/settings/core/update_providers.h"

#include <QDesktopServices>
#include <QHash>
#include <QPointer>

namespace korvane::sessionviews {

namespace {

QHash<QObject*, frame::ProviderContainer*>& registry()
{
    static QHash<QObject*, frame::ProviderContainer*> r;
    return r;
}

QString pick(const QString& language, const char* en, const char* ar)
{
    return language == QStringLiteral("en") ? QString::fromUtf8(en) : QString::fromUtf8(ar);
}

QCoro::Task<> logFailure(QCoro::Task<> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning("%s: %s", what, e.what());
    }
}

// WhatsApp's click-to-chat web address.
const QString kWhatsAppChat = QStringLiteral("https://wa.me");

}  // namespace

void registerContainer(QObject* app, frame::ProviderContainer* container)
{
    registry().insert(app, container);
    QObject::connect(app, &QObject::destroyed, [app] { registry().remove(app); });
}

frame::ProviderContainer* containerOf(QObject* app)
{
    if (frame::ProviderContainer* c = registry().value(app, nullptr)) return c;
    return session::SessionController::liveContainer();
}

// ---- sign-in ----

LoginController::LoginController(QObject* parent) : QObject(parent) {}

void LoginController::setApp(QObject* app)
{
    app_ = app;
    setContainer(containerOf(app));
}

void LoginController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (c_) {
        connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &LoginController::changed);
        connect(&c_->read(frame::sessionProvider), &frame::Notifier::changed, this, &LoginController::changed);
    }
    emit changed();
}

QString LoginController::language() const
{
    return c_ ? c_->read(frame::localeProvider).state() : QStringLiteral("ar");
}

QString LoginController::country() const
{
    return c_ ? c_->read(frame::gymCountryProvider) : QStringLiteral("SY");
}

QString LoginController::diagnostics() const
{
    if (!c_) return {};
    try {
        return c_->read(session::sessionDiagnosticsProvider).value().value_or(QString());
    } catch (const std::exception&) {
        return {};
    }
}

bool LoginController::supportAvailable() const
{
    if (!c_) return false;
    try {
        const server::SupportInfo s = c_->read(session::supportContactsProvider).value();
        return s.whatsapp.has_value() || s.phone.has_value();
    } catch (const std::exception&) {
        return false;
    }
}

QVariantMap LoginController::texts() const
{
    const QString l = language();
    const QString example = frame::bidiIsolate(QStringLiteral("0944 123 456"));
    return {
        {"otherLanguage", pick(l, "العربية", "English")},
        {"title", pick(l, "Sign in", "تسجيل الدخول")},
        {"subtitle", pick(l, "Enter your phone number and the password the gym owner gave you.",
                          "أدخل رقم هاتفك وكلمة المرور التي أعطاك إياها مالك النادي.")},
        {"phoneLabel", pick(l, "Phone number", "رقم الهاتف")},
        {"phoneHint", pick(l, "e.g. ", "مثال: ") + example},
        {"passwordLabel", pick(l, "Password", "كلمة المرور")},
        {"showPassword", pick(l, "Show password", "إظهار كلمة المرور")},
        {"hidePassword", pick(l, "Hide password", "إخفاء كلمة المرور")},
        {"forgot", pick(l, "Forgot your password?", "نسيت كلمة المرور؟")},
        {"signIn", pick(l, "Sign in", "دخول")},
        {"privacy", pick(l, "Privacy policy", "سياسة الخصوصية")},
        {"terms", pick(l, "Terms of use", "شروط الاستخدام")},
        {"recoverTitle", pick(l, "Recover your password", "استعادة كلمة المرور")},
        {"recoverOwner", pick(l, "Gym owner: message support on WhatsApp and we will send a temporary password that you change at first sign-in.",
                              "مالك النادي: راسل الدعم عبر واتساب، ونرسل لك كلمة مرور مؤقتة تغيّرها عند أول دخول.")},
        {"recoverStaff", pick(l, "Staff? Ask the gym owner to reset your password from Settings → Staff.",
                              "موظف؟ اطلب من مالك النادي إعادة تعيين كلمتك من الإعدادات ← الموظفون.")},
        {"messageSupport", pick(l, "Message support on WhatsApp", "راسل الدعم عبر واتساب")},
        {"supportMissing", pick(l, "Could not load the support details. Check your connection and try again.",
                                "تعذّر تحميل بيانات الدعم. تحقق من الاتصال ثم حاول مجدداً.")},
    };
}

void LoginController::submit(const QString& phone, const QString& password)
{
    logFailure(submitTask(phone, password), "sign-in");
}

QCoro::Task<> LoginController::submitTask(QString phone, QString password)
{
    if (busy_ || !c_) co_return;
    const QString l = language();
    errorText_.clear();
    const std::optional<QString> e164 = members::normalizePhoneE164(phone, country());
    phoneError_ = e164 ? QString()
                       : pick(l, "That phone number isn't valid. Type it as it appears on the phone, like ",
                              "رقم الهاتف غير صحيح. اكتبه كما هو على الهاتف، مثل ") +
                             frame::bidiIsolate(QStringLiteral("0944 123 456")) + QStringLiteral(".");
    passwordError_ = password.isEmpty() ? pick(l, "Enter your password.", "اكتب كلمة المرور.") : QString();
    if (!phoneError_.isEmpty() || !passwordError_.isEmpty()) {
        emit changed();
        co_return;
    }
    busy_ = true;
    emit changed();
    QPointer<LoginController> self(this);
    try {
        co_await session::sessionController(*c_).signIn(*e164, password);
    } catch (const server::ApiException& e) {
        if (self) self->errorText_ = loginErrorText(e, self->language());
    }
    if (!self) co_return;
    busy_ = false;
    emit changed();
}

void LoginController::switchLanguage()
{
    if (!c_) return;
    auto& locale = c_->read(frame::localeProvider);
    const QString other = locale.state() == QStringLiteral("en") ? QStringLiteral("ar") : QStringLiteral("en");
    logFailure(locale.setLocale(other, true), "language");
}

QString LoginController::forgotMessage(const QString& phone) const
{
    return forgotPasswordMessage(phone, country(), language());
}

void LoginController::openSupportChat(const QString& message)
{
    if (!c_) return;
    const server::SupportInfo s = c_->read(session::supportContactsProvider).value();
    QUrl url;
    if (s.whatsapp) {
        url = supportWhatsAppUri(kWhatsAppChat, *s.whatsapp, message);
    } else if (s.phone) {
        url = telUri(*s.phone);
    }
    if (!isSafeExternalUrl(url) || !QDesktopServices::openUrl(url)) {
        c_->read(frame::messengerKeyProvider)
            .show(pick(language(), "Couldn't open that app on this device.", "تعذّر فتح التطبيق المطلوب على هذا الجهاز."));
    }
}

// ---- sign-out ----

SignOutController::SignOutController(QObject* parent) : QObject(parent) {}

void SignOutController::setApp(QObject* app)
{
    app_ = app;
    c_ = containerOf(app);
    emit changed();
}

QString SignOutController::message() const
{
    if (!c_) return {};
    return signOutMessage(count_, c_->read(frame::gymContextProvider).value());
}

QString SignOutController::confirmLabel() const
{
    return signOutConfirmLabel(count_, c_ ? c_->read(frame::localeProvider).state() : QStringLiteral("ar"));
}

QVariantMap SignOutController::texts() const
{
    const QString l = c_ ? c_->read(frame::localeProvider).state() : QStringLiteral("ar");
    return {{"title", pick(l, "Sign out?", "تسجيل الخروج؟")},
            {"cancel", pick(l, "Cancel", "إلغاء")},
            {"row", pick(l, "Sign out", "تسجيل الخروج")}};
}

void SignOutController::prepare()
{
    logFailure(prepareTask(), "pending count");
}

QCoro::Task<> SignOutController::prepareTask()
{
    if (!c_) co_return;
    QPointer<SignOutController> self(this);
    const qint64 n = co_await session::sessionController(*c_).pendingOperationCount();
    if (!self) co_return;
    showCount(n);
}

void SignOutController::showCount(qint64 n)
{
    count_ = n;
    ready_ = true;
    emit changed();
}

void SignOutController::confirm()
{
    ready_ = false;
    emit changed();
    if (c_) logFailure(session::sessionController(*c_).signOut(), "sign-out");
}

}  // namespace korvane::sessionviews
