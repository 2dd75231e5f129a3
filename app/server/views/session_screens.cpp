/*
 * Carries the logic of the session screens: sign-in, support contact, sign-out, password change
 * and onboarding. Each controller gets a provider container through setApp and reads language,
 * session and contacts from it whenever a getter runs, so one changed signal is enough to refresh
 * the bindings. Before a container is set, the getters answer with defaults. Work that has to wait
 * runs in coroutines started from plain invokable methods, with logFailure as the outermost
 * handler. A coroutine that touches its controller after waiting holds a QPointer and checks it
 * first, because the screen may be gone by then.
 */
#include "app/server/views/session_screens.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/phone_number.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/server/views/session_texts.h"
#include "app/settings/core/external_links.h"
#include "app/settings/core/update_providers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace korvane::sessionviews {

namespace {

// Two languages are told apart by this test alone: a code other than "en", the "ar" fallback
// included, selects the Arabic text.
bool isEnglish(const QString& language)
{
    return language == QStringLiteral("en");
}

// The sample number of the phone hints and errors, isolated in either language.
QString phoneExample()
{
    return frame::bidiIsolate(frame::texts::phoneSample.pick(true));
}

// Callers drop the returned task; QCoro tasks start at once and run on without being awaited, so
// this handler is the last place where an exception can be reported. The label is kept as a bare
// pointer across the wait, so pass a string literal.
QCoro::Task<> logFailure(QCoro::Task<> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning("%s: %s", what, e.what());
    }
}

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
        // The getters compute their answers on demand and store nothing, so a new locale or
        // session only has to emit changed to be seen.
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
    // No container, no diagnostics and a failed read all give an empty string, so the form cannot
    // tell them apart.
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
        // One contact is enough, because openChat falls back to a call when there is no WhatsApp
        // number.
        return s.whatsapp.has_value() || s.phone.has_value();
    } catch (const std::exception&) {
        return false;
    }
}

QVariantMap LoginController::texts() const
{
    const bool en = isEnglish(language());
    return {
        {"otherLanguage", texts::otherLanguage.pick(en)},
        {"title", texts::signInTitle.pick(en)},
        {"subtitle", texts::signInSubtitle.pick(en)},
        {"phoneLabel", frame::texts::phoneNumberLabel.pick(en)},
        {"phoneHint", frame::texts::phoneHintPrefix.pick(en) + phoneExample()},
        {"passwordLabel", texts::passwordLabel.pick(en)},
        {"showPassword", frame::texts::showPassword.pick(en)},
        {"hidePassword", frame::texts::hidePassword.pick(en)},
        {"forgot", texts::forgotPassword.pick(en)},
        {"signIn", texts::signInButton.pick(en)},
        {"privacy", texts::privacyPolicy.pick(en)},
        {"terms", texts::termsOfUse.pick(en)},
        {"recoverTitle", texts::recoverTitle.pick(en)},
        {"recoverOwner", texts::recoverOwner.pick(en)},
        {"recoverStaff", texts::recoverStaff.pick(en)},
        {"messageSupport", texts::messageSupport.pick(en)},
        {"supportMissing", texts::supportMissing.pick(en)},
    };
}

// Control returns to QML as soon as the attempt has to wait; the outcome arrives through busy, the
// error properties and changed.
void LoginController::submit(const QString& phone, const QString& password)
{
    logFailure(submitTask(phone, password), "sign-in");
}

// The strings are taken by value so that the coroutine owns them; the references given to submit
// may be dead after the first wait.
QCoro::Task<> LoginController::submitTask(QString phone, QString password)
{
    // A second submit during a running attempt is ignored and leaves the shown errors untouched.
    if (busy_ || !c_) co_return;
    const bool en = isEnglish(language());
    errorText_.clear();
    // Both fields are checked before leaving, so a bad phone and an empty password are reported
    // together. The phone message ends in a period and is therefore never empty, which means that
    // e164 holds a value once the check below has passed.
    const std::optional<QString> e164 = members::normalizePhoneE164(phone, country());
    phoneError_ =
        e164 ? QString() : frame::texts::signInPhoneInvalidPrefix.pick(en) + phoneExample() + QStringLiteral(".");
    passwordError_ = password.isEmpty() ? texts::enterPassword.pick(en) : QString();
    if (!phoneError_.isEmpty() || !passwordError_.isEmpty()) {
        emit changed();
        co_return;
    }
    // Set before the wait, so that a second tap already meets the guard at the top.
    busy_ = true;
    emit changed();
    QPointer<LoginController> self(this);
    std::exception_ptr error;
    try {
        co_await session::sessionController(*c_).signIn(*e164, password);
    } catch (...) {
        // The exception is only stored here, because errorText_ may not be touched until the check
        // below shows that the controller still exists.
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
    // Reached after success and failure alike; one signal publishes the error text and the
    // released form together.
    busy_ = false;
    emit changed();
}

void LoginController::switchLanguage()
{
    if (!c_) return;
    auto& locale = c_->read(frame::localeProvider);
    // A toggle between two codes: "en" becomes "ar", and whatever else is set becomes "en".
    const QString other = locale.state() == QStringLiteral("en") ? QStringLiteral("ar") : QStringLiteral("en");
    logFailure(locale.setLocale(other, true), "language");
}

QString LoginController::forgotMessage(const QString& phone) const
{
    return forgotPasswordMessage(phone, country(), language());
}

// ---- support button ----

SupportButtonController::SupportButtonController(QObject* parent) : QObject(parent) {}

// A failure of any standard kind counts as "not opened", so openChat and call need only one
// fallback path. A set opener is used even without a container.
bool SupportButtonController::open(const QUrl& url) const
{
    try {
        if (opener) return opener(url);
        return c_ && c_->read(settings::openExternalUrlProvider)(url);
    } catch (const std::exception&) {
        return false;
    }
}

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
    // An empty SupportInfo stands for "not available", which makes hasWhatsApp and hasPhone false
    // instead of letting an exception reach a binding.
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

bool SupportButtonController::hasWhatsApp() const
{
    return support().whatsapp.has_value();
}
bool SupportButtonController::hasPhone() const
{
    return support().phone.has_value();
}

QString SupportButtonController::defaultLabel() const
{
    return texts::contactOnWhatsApp.pick(isEnglish(language()));
}

QString SupportButtonController::callLabel() const
{
    // Without a phone the label is just the prefix around an empty number, so check hasPhone
    // before showing it.
    const auto phone = support().phone;
    return texts::callUsPrefix.pick(isEnglish(language())) + frame::bidiIsolate(phone.value_or(QString()));
}

// Tries the chat first. Without a WhatsApp number it turns into call(), which does nothing if
// there is no phone either.
void SupportButtonController::openChat(const QString& message)
{
    const auto number = support().whatsapp;
    if (!number) {
        call();
        return;
    }
    const QUrl chat = c_ ? c_->read(settings::deploymentSettingsProvider).whatsAppChatUrl
                         : QUrl(QString::fromLatin1(platform::kDefaultWhatsAppChat));
    const bool opened = open(supportWhatsAppUri(chat.toString(), *number, message));
    // The fallback message needs the container's messenger; without a container a failed chat ends
    // silently.
    if (!opened && c_) {
        // The number to write to, with a way to take it along (as stored).
        const bool en = isEnglish(language());
        // The action may be tapped after this method has returned, and even after the button is
        // gone. The lambda therefore captures copies of the strings and a guarded messenger
        // pointer, and never the controller itself.
        QPointer<frame::AppMessenger> messenger(&c_->read(frame::messengerKeyProvider));
        // Kept apart from the isolated form shown in the message, so that no invisible direction
        // marks end up in the clipboard.
        const QString stored = *number;
        const QString copied = texts::numberCopied.pick(en);
        c_->read(frame::messengerKeyProvider)
            .showAction({.title = {},
                         .text = texts::whatsAppFailedPrefix.pick(en) + frame::bidiIsolate(stored),
                         .actionLabel = texts::copyNumber.pick(en),
                         .onAction =
                             [messenger, stored, copied] {
                                 if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(stored);
                                 if (messenger) messenger->show(copied);
                             },
                         .durationMs = 4000});
    }
}

void SupportButtonController::call()
{
    const auto phone = support().phone;
    if (!phone) return;
    const bool opened = open(telUri(*phone));
    if (!opened && c_) {
        c_->read(frame::messengerKeyProvider).show(texts::appOpenFailed.pick(isEnglish(language())));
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
    const bool en = c_ && isEnglish(c_->read(frame::localeProvider).state());
    return {{"title", texts::signOutTitle.pick(en)},
            {"cancel", frame::texts::cancel.pick(en)},
            {"row", frame::texts::signOut.pick(en)}};
}

void SignOutController::prepare()
{
    logFailure(prepareTask(), "pending count");
}

// Only a successful read reaches showCount. If the count cannot be read, the exception goes to
// logFailure and ready_ stays as it was.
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
    // Count and ready flag change before the single signal, so a sheet that opens on ready already
    // shows the right number.
    count_ = n;
    ready_ = true;
    emit changed();
}

void SignOutController::confirm()
{
    // Cleared before the sign-out starts, so the sheet need not wait for it, and the next opening
    // needs a fresh prepare. Nothing here runs after the sign-out, so no guard on the controller
    // is needed.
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
    if (c_)
        connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &ChangePasswordController::changed);
    emit changed();
}

// The flag decides two things: the label of the save button, and whether a successful change asks
// the screen to close.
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
    const bool en = isEnglish(language());
    return {
        {"appBarTitle", texts::changePassword.pick(en)},
        {"title", texts::chooseNewPassword.pick(en)},
        {"subtitle", texts::temporaryPasswordNote.pick(en)},
        {"current", texts::currentPassword.pick(en)},
        {"fresh", texts::newPassword.pick(en)},
        {"freshHint", texts::atLeast8Characters.pick(en)},
        {"confirm", texts::confirmNewPassword.pick(en)},
        {"showPassword", frame::texts::showPassword.pick(en)},
        {"hidePassword", frame::texts::hidePassword.pick(en)},
        {"save", (forced_ ? texts::saveAndContinue : texts::changePassword).pick(en)},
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
    // Cleared before validating because the validator takes this text as input; the server's
    // rejection of the last attempt would otherwise be fed into the new one.
    currentServerError_.clear();
    errors_ = validatePasswordChange(current, fresh, confirmation, currentServerError_, language());
    if (!errors_.valid()) {
        emit changed();
        co_return;
    }
    busy_ = true;
    emit changed();
    QPointer<ChangePasswordController> self(this);
    // The second request below starts after a wait but before the check on self, so it must use
    // this local pointer and not the member.
    frame::ProviderContainer* c = c_;
    std::exception_ptr error;
    try {
        // The order matters: if the server refuses the new password, the exception skips the next
        // step and the obligation to change it remains.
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
            // A complaint about the current password is handled first, so it wins if the server
            // reports both fields. It goes back through the validator into errors_, from which the
            // field errors are read, while a complaint about the new password appears as the
            // general error in the server's own words.
            if (e.code() == server::ApiErrorCode::validationFailed && currentField) {
                currentServerError_ = texts::currentPasswordWrong.pick(isEnglish(l));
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
    // The confirmation goes through the container's messenger rather than this screen, which may
    // close right after. In forced mode no close is requested.
    if (done) {
        c->read(frame::messengerKeyProvider).show(texts::passwordChanged.pick(isEnglish(language())));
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
    const bool en = isEnglish(language());
    struct Slide {
        const char* image;
        const frame::AppText& title;
        const frame::AppText& text;
    };
    // Built once and shared by both languages: the entries refer to the text pairs, and the
    // language is picked in the loop on each call.
    static const Slide all[] = {
        {"assets/photos/gym-dark-1.jpg", texts::slideOnePhoneTitle, texts::slideOnePhoneText},
        {"assets/photos/gym-dark-2.jpg", texts::slideOfflineTitle, texts::slideOfflineText},
        {"assets/photos/gym-dark-3.jpg", texts::slideQrTitle, texts::slideQrText},
    };
    QVariantList out;
    // This total is spoken in each label and must equal the number of entries above. The second
    // slide, for example, is announced as 2 of 3.
    const int m = 3;
    int n = 0;
    for (const Slide& s : all) {
        ++n;
        QString label = texts::slidePrefix.pick(en) + QString::number(n) + texts::slideOf.pick(en) + QString::number(m);
        // The digits are localized after the whole label is assembled, so both numbers change
        // together; without a container they stay as QString::number wrote them.
        if (c_) label = c_->read(frame::gymContextProvider).value().localizeDigits(label);
        out << QVariantMap{{"image", QString::fromLatin1(s.image)},
                           {"title", s.title.pick(en)},
                           {"text", s.text.pick(en)},
                           {"label", label}};
    }
    return out;
}

QVariantMap OnboardingController::texts() const
{
    const bool en = isEnglish(language());
    return {
        {"skip", texts::skip.pick(en)}, {"next", frame::texts::next.pick(en)}, {"start", texts::getStarted.pick(en)}};
}

// The caller is not told whether storing the flag worked; a failure only reaches the log.
void OnboardingController::finish()
{
    if (c_) logFailure(c_->read(frame::onboardingSeenProvider).set(true), "onboarding flag");
}

}  // namespace korvane::sessionviews
