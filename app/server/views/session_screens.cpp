#include "app/server/views/session_screens.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/phone_number.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/server/views/session_texts.h"
#include "app/settings/core/update_providers.h"

#include <QDesktopServices>
#include <QPointer>

namespace korvane::sessionviews {

namespace {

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

// ---- sign-in ----

LoginController::LoginController(QObject* parent) : QObject(parent) {}

void LoginController::setApp(QObject* app)
{
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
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
    std::exception_ptr error;
    try {
        co_await session::sessionController(*c_).signIn(*e164, password);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const server::ApiException& e) {
            errorText_ = loginErrorText(e, language());
        } catch (...) {
            // Whatever else failed (the local database first of all), the form says so
            // and takes the next attempt.
            errorText_ = localFailureText(error, language());
        }
    }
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

bool openExternalUrl(const QUrl& url)
{
    if (!isSafeExternalUrl(url)) return false;
    return QDesktopServices::openUrl(url);
}

// ---- support button ----

SupportButtonController::SupportButtonController(QObject* parent) : QObject(parent), opener(&openExternalUrl) {}

void SupportButtonController::setApp(QObject* app)
{
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
}

void SupportButtonController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (c_) {
        connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &SupportButtonController::changed);
        connect(&c_->read(session::supportContactsProvider), &frame::Notifier::changed, this,
                &SupportButtonController::changed);
    }
    emit changed();
}

server::SupportInfo SupportButtonController::support() const
{
    if (!c_) return {};
    try {
        return c_->read(session::supportContactsProvider).value();
    } catch (const std::exception&) {
        return {};
    }
}

QString SupportButtonController::language() const
{
    return c_ ? c_->read(frame::localeProvider).state() : QStringLiteral("ar");
}

bool SupportButtonController::hasWhatsApp() const { return support().whatsapp.has_value(); }
bool SupportButtonController::hasPhone() const { return support().phone.has_value(); }

QString SupportButtonController::defaultLabel() const
{
    return pick(language(), "Contact us on WhatsApp", "تواصل معنا عبر واتساب");
}

QString SupportButtonController::callLabel() const
{
    const auto phone = support().phone;
    return pick(language(), "Call us: ", "اتصل بنا: ") + frame::bidiIsolate(phone.value_or(QString()));
}

void SupportButtonController::openChat(const QString& message)
{
    const auto number = support().whatsapp;
    if (!number) {
        call();
        return;
    }
    bool opened = false;
    try {
        opened = opener(supportWhatsAppUri(kWhatsAppChat, *number, message));
    } catch (const std::exception&) {
        opened = false;
    }
    if (!opened && c_) {
        c_->read(frame::messengerKeyProvider)
            .show(pick(language(), "Couldn't open WhatsApp. Message us on ", "تعذّر فتح واتساب. راسلنا على ") +
                  frame::bidiIsolate(*number));
    }
}

void SupportButtonController::call()
{
    const auto phone = support().phone;
    if (!phone) return;
    bool opened = false;
    try {
        opened = opener(telUri(*phone));
    } catch (const std::exception&) {
        opened = false;
    }
    if (!opened && c_) {
        c_->read(frame::messengerKeyProvider)
            .show(pick(language(), "Couldn't open that app on this device.", "تعذّر فتح التطبيق المطلوب على هذا الجهاز."));
    }
}

// ---- sign-out ----

SignOutController::SignOutController(QObject* parent) : QObject(parent) {}

void SignOutController::setApp(QObject* app)
{
    app_ = app;
    c_ = frame::AppScope::containerFor(app);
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

namespace korvane::sessionviews {

// ---- change password ----

ChangePasswordController::ChangePasswordController(QObject* parent) : QObject(parent) {}

void ChangePasswordController::setApp(QObject* app)
{
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
}

void ChangePasswordController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (c_) connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &ChangePasswordController::changed);
    emit changed();
}

void ChangePasswordController::setForced(bool f)
{
    forced_ = f;
    emit changed();
}

QString ChangePasswordController::language() const
{
    return c_ ? c_->read(frame::localeProvider).state() : QStringLiteral("ar");
}

QVariantMap ChangePasswordController::texts() const
{
    const QString l = language();
    return {
        {"appBarTitle", pick(l, "Change password", "تغيير كلمة المرور")},
        {"title", pick(l, "Choose a new password", "اختر كلمة مرور جديدة")},
        {"subtitle", pick(l, "You signed in with a temporary password. Choose your own before continuing.",
                          "دخلت بكلمة مرور مؤقتة. اختر كلمة مرور خاصة بك قبل المتابعة.")},
        {"current", pick(l, "Current password", "كلمة المرور الحالية")},
        {"fresh", pick(l, "New password", "كلمة المرور الجديدة")},
        {"freshHint", pick(l, "At least 8 characters.", "8 أحرف على الأقل.")},
        {"confirm", pick(l, "Confirm new password", "تأكيد كلمة المرور الجديدة")},
        {"showPassword", pick(l, "Show password", "إظهار كلمة المرور")},
        {"hidePassword", pick(l, "Hide password", "إخفاء كلمة المرور")},
        {"save", forced_ ? pick(l, "Save and continue", "حفظ ومتابعة") : pick(l, "Change password", "تغيير كلمة المرور")},
    };
}

void ChangePasswordController::submit(const QString& current, const QString& fresh, const QString& confirmation)
{
    logFailure(submitTask(current, fresh, confirmation), "password change");
}

QCoro::Task<> ChangePasswordController::submitTask(QString current, QString fresh, QString confirmation)
{
    if (busy_ || !c_) co_return;
    errorText_.clear();
    currentServerError_.clear();
    errors_ = validatePasswordChange(current, fresh, confirmation, currentServerError_, language());
    if (!errors_.valid()) {
        emit changed();
        co_return;
    }
    busy_ = true;
    emit changed();
    QPointer<ChangePasswordController> self(this);
    frame::ProviderContainer* c = c_;
    std::exception_ptr error;
    try {
        co_await c->read(server::apiClientProvider).changePassword(current, fresh);
        co_await session::sessionController(*c).clearMustChangePassword();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        const QString l = language();
        try {
            std::rethrow_exception(error);
        } catch (const server::ApiException& e) {
            const auto currentField = server::fieldErrorOf(e, QStringLiteral("current_password"));
            const auto newField = server::fieldErrorOf(e, QStringLiteral("new_password"));
            if (e.code() == server::ApiErrorCode::validationFailed && currentField) {
                currentServerError_ = pick(l, "The current password is wrong.", "كلمة المرور الحالية غير صحيحة.");
                errors_ = validatePasswordChange(current, fresh, confirmation, currentServerError_, l);
            } else if (e.code() == server::ApiErrorCode::validationFailed && newField) {
                errorText_ = *newField;
            } else {
                errorText_ = server::errorMessageFor(e, l);
            }
        } catch (...) {
            // Failures of this desk (storing the cleared flag, say) show too, so the
            // form never stays busy; the server may hold the new password already.
            errorText_ = localFailureText(error, l);
        }
    }
    const bool done = !error;
    busy_ = false;
    emit changed();
    if (done) {
        c->read(frame::messengerKeyProvider).show(pick(language(), "Password changed.", "تم تغيير كلمة المرور."));
        if (!forced_) emit closeRequested();
    }
}

// ---- onboarding ----

OnboardingController::OnboardingController(QObject* parent) : QObject(parent) {}

void OnboardingController::setApp(QObject* app)
{
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
}

void OnboardingController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (c_) connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &OnboardingController::changed);
    emit changed();
}

QString OnboardingController::language() const
{
    return c_ ? c_->read(frame::localeProvider).state() : QStringLiteral("ar");
}

QVariantList OnboardingController::slides() const
{
    const QString l = language();
    struct Slide {
        const char* image;
        const char* titleEn;
        const char* titleAr;
        const char* textEn;
        const char* textAr;
    };
    static const Slide all[] = {
        {"assets/photos/gym-dark-1.jpg", "One phone is enough", "هاتف واحد يكفي",
         "Register members, take attendance and collect subscriptions from the reception phone — no computer needed.",
         "سجّل الأعضاء، خذ الحضور، واقبض الاشتراكات من هاتف الاستقبال — بلا حاسوب."},
        {"assets/photos/gym-dark-2.jpg", "Works offline", "يعمل بلا إنترنت",
         "Every operation is saved on the phone instantly and uploaded when you're back online. Nothing is lost.",
         "كل عملية تُحفظ فوراً على الهاتف وتُرفع تلقائياً عند عودة الاتصال. لا شيء يضيع."},
        {"assets/photos/gym-dark-3.jpg", "Check-in with a QR scan", "حضور بمسح QR",
         "Each member carries a QR card on their phone. One scan shows their status and days left in under a second.",
         "كل عضو يحمل بطاقة QR على هاتفه. مسحة واحدة تعرض حالته وأيامه المتبقية في أقل من ثانية."},
    };
    QVariantList out;
    const int m = 3;
    int n = 0;
    for (const Slide& s : all) {
        ++n;
        QString label = pick(l, "Slide ", "شريحة ") + QString::number(n) + pick(l, " of ", " من ") + QString::number(m);
        if (c_) label = c_->read(frame::gymContextProvider).value().localizeDigits(label);
        out << QVariantMap{{"image", QString::fromLatin1(s.image)},
                           {"title", pick(l, s.titleEn, s.titleAr)},
                           {"text", pick(l, s.textEn, s.textAr)},
                           {"label", label}};
    }
    return out;
}

QVariantMap OnboardingController::texts() const
{
    const QString l = language();
    return {{"skip", pick(l, "Skip", "تخطي")}, {"next", pick(l, "Next", "التالي")}, {"start", pick(l, "Get started", "ابدأ")}};
}

void OnboardingController::finish()
{
    if (c_) logFailure(c_->read(frame::onboardingSeenProvider).set(true), "onboarding flag");
}

}  // namespace korvane::sessionviews
