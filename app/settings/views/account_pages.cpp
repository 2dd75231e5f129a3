/*
 * Backs the about, licences, contact, account deletion and data export pages. A page hands over
 * the app object, from which the shared base finds the provider container, and the texts are then
 * worked out from the current language and session whenever they are read. The base emits changed
 * when either of those changes, so a page reads them again. The requests for deletion and export,
 * and the loading of licences, run as coroutines that check after waiting whether their controller
 * still exists. Most getters also answer without a container, with empty or default values.
 */
#include "app/settings/views/account_pages.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/licence_registry.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/settings/core/external_links.h"
#include "app/settings/core/update_providers.h"
#include "app/settings/data/account_actions.h"
#include "app/settings/views/whatsapp_account_texts.h"
#include "platform/plugins/api/safe_link.h"

#include <QDebug>
#include <QPointer>

namespace korvane::settingsviews {

namespace {

// Gives an empty pointer for no container, for a signed-out user and for a session provider that
// cannot supply a controller, so callers test for one case only.
session::SessionPtr sessionOf(frame::ProviderContainer* c)
{
    if (!c) return {};
    try {
        return session::sessionController(*c).session();
    } catch (const frame::ProviderError&) {
        return {};
    }
}

}  // namespace

// ---- shared ----

void AccountPageBase::setApp(QObject* app)
{
    // An app object with no container leads to a null c_, which the methods below have to allow
    // for.
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
}

void AccountPageBase::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (c_) {
        connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &AccountPageBase::changed);
        connect(&c_->read(frame::sessionProvider), &frame::Notifier::changed, this, &AccountPageBase::changed);
    }
    // Emitted for a null container too, so texts read from the previous one are read again.
    emit changed();
}

// Without a container this is false, so the texts fall back on their Arabic form.
bool AccountPageBase::english() const
{
    return c_ && c_->read(frame::localeProvider).state() == QStringLiteral("en");
}

bool AccountPageBase::open(const QUrl& url) const
{
    try {
        // An opener set on the page takes the place of the provider's, even when there is no
        // container.
        if (opener) return opener(url);
        return c_ && c_->read(settings::openExternalUrlProvider)(url);
    } catch (const std::exception& e) {
        // An exception counts as a link that did not open, so callers have one failure to handle.
        qWarning("links: the opener failed: %s", e.what());
        return false;
    }
}

void AccountPageBase::openOrSay(const QUrl& url)
{
    if (!open(url)) showMessage(texts::appOpenFailed.pick(english()));
}

void AccountPageBase::showMessage(const QString& text)
{
    // Messages are shown by the container's messenger; without a container the text is dropped.
    if (c_) c_->read(frame::messengerKeyProvider).show(text);
}

// ---- about ----

AboutController::AboutController(QObject* parent) : AccountPageBase(parent) {}

void AboutController::setContainer(frame::ProviderContainer* c)
{
    // Must run first, because it sets the c_ tested below.
    AccountPageBase::setContainer(c);
    if (c_) {
        // The version line is written in the gym's digits, so this page also follows the gym
        // context.
        connect(&c_->read(frame::gymContextProvider), &frame::Notifier::changed, this, &AccountPageBase::changed);
    }
}

QVariantMap AboutController::texts() const
{
    const bool en = english();
    return {{"title", texts::aboutTitle.pick(en)},
            {"productName", QStringLiteral("korvane")},
            {"tagline", texts::tagline.pick(en)},
            {"gymLabel", texts::gymLabel.pick(en)}};
}

QString AboutController::versionLine() const
{
    if (!c_) return {};
    frame::AppDeviceInfo info;
    try {
        info = c_->read(frame::platformInfoProvider);
    } catch (const std::exception&) {
        return {};  // nothing while the package information is unknown
    }
    if (info.appVersion.isEmpty()) return {};
    const bool en = english();
    // Adds only the closing parenthesis; the opening one has to come from buildPrefix. The digits
    // are converted on the finished line, so version and build number match.
    const QString line = texts::versionPrefix.pick(en) + info.appVersion + texts::buildPrefix.pick(en)
                         + info.buildNumber + QLatin1Char(')');
    return c_->read(frame::gymContextProvider).value().localizeDigits(line);
}

bool AboutController::signedIn() const
{
    return sessionOf(c_) != nullptr;
}

QString AboutController::gymName() const
{
    const auto s = sessionOf(c_);
    return s ? s->gym.name : QString();
}

// Empty when signed out or when the session carries no legal information, which leaves nothing to
// show.
QString AboutController::termsLine() const
{
    const auto s = sessionOf(c_);
    if (!s || !s->legal) return {};
    // Isolated: a version like "2026-10" would otherwise turn around in Arabic.
    return texts::termsVersionPrefix.pick(english()) + frame::bidiIsolate(s->legal->version);
}

// ---- licences ----

LicencesController::LicencesController(QObject* parent) : AccountPageBase(parent) {}

void LicencesController::setContainer(frame::ProviderContainer* c)
{
    AccountPageBase::setContainer(c);
    // The registry does not depend on the container, so the list is loaded even when that is null,
    // and again each time one is set.
    load();
}

QString LicencesController::title() const
{
    return texts::licencesTitle.pick(english());
}

// The plain version, without the prefix, build number or gym digits that versionLine adds.
QString LicencesController::version() const
{
    if (!c_) return {};
    try {
        return c_->read(frame::platformInfoProvider).appVersion;
    } catch (const std::exception&) {
        return {};
    }
}

QString LicencesController::loadingText() const
{
    return texts::licencesLoading.pick(english());
}

QCoro::Task<> LicencesController::load()
{
    // The page may be closed while the registry is being read, so members are touched only after
    // this pointer has been tested.
    QPointer<LicencesController> self(this);
    QList<frame::LicenceEntry> list;
    try {
        list = co_await frame::LicenceRegistry::instance().entries();
    } catch (const std::exception& e) {
        // A failure is only logged: the code below still runs with an empty list, so the page does
        // not stay in its loading state.
        qWarning("licences: %s", e.what());
    }
    if (!self) co_return;
    QVariantList out;
    for (const frame::LicenceEntry& e : list) {
        out.append(QVariantMap{{"packages", e.packages.join(QStringLiteral(", "))}, {"text", e.text}});
    }
    // The list is built aside and set together with loading_ before the one signal, so a page
    // never sees the one without the other.
    entries_ = out;
    loading_ = false;
    emit changed();
}

// ---- contact ----

ContactController::ContactController(QObject* parent) : AccountPageBase(parent) {}

void ContactController::setContainer(frame::ProviderContainer* c)
{
    AccountPageBase::setContainer(c);
}

QString ContactController::title() const
{
    return texts::contactTitle.pick(english());
}

namespace {

QList<settings::ContactChannel> contactChannelsFor(frame::ProviderContainer* c)
{
    const auto s = sessionOf(c);
    // A signed-out user gets the default support details, so the contact page also works before
    // signing in.
    const server::SupportInfo support = s ? s->support : server::SupportInfo{};
    // The chat address comes from the deployment's settings, or from the built-in default when
    // there is no container to ask.
    const QUrl chat = c ? c->read(settings::deploymentSettingsProvider).whatsAppChatUrl
                        : QUrl(QString::fromLatin1(platform::kDefaultWhatsAppChat));
    return settings::contactChannelsOf(support, chat);
}

}  // namespace

QString ContactController::intro() const
{
    const bool en = english();
    // The intro is chosen from the same list that channels() shows, so the two cannot disagree
    // about whether there is a way to make contact.
    return contactChannelsFor(c_).isEmpty() ? texts::contactMissing.pick(en) : texts::contactIntro.pick(en);
}

QVariantList ContactController::channels() const
{
    const bool en = english();
    QVariantList out;
    for (const settings::ContactChannel& ch : contactChannelsFor(c_)) {
        // A key other than "whatsapp" and "phone" gets the e-mail label, so a new kind of channel
        // needs a branch here.
        const frame::AppText& label = ch.key == QStringLiteral("whatsapp") ? texts::channelWhatsApp
                                      : ch.key == QStringLiteral("phone")  ? texts::channelPhone
                                                                           : texts::channelEmail;
        // The value is isolated so that a phone number or address keeps its reading order inside
        // Arabic text.
        out.append(QVariantMap{
            {"key", ch.key}, {"icon", ch.icon}, {"label", label.pick(en)}, {"value", frame::bidiIsolate(ch.value)}});
    }
    return out;
}

void ContactController::openChannel(const QString& key)
{
    // The page passes back just the key and the link is looked up again, so it follows the session
    // as it is now. A key no longer in the list does nothing.
    for (const settings::ContactChannel& ch : contactChannelsFor(c_)) {
        if (ch.key == key) {
            openOrSay(ch.link);
            return;
        }
    }
}

// ---- account deletion ----

DeleteAccountController::DeleteAccountController(QObject* parent) : AccountPageBase(parent) {}

QVariantMap DeleteAccountController::texts() const
{
    const bool en = english();
    return {{"title", texts::deleteTitle.pick(en)},
            {"noteLabel", texts::noteLabel.pick(en)},
            {"send", texts::sendDeletion.pick(en)},
            {"received", texts::deletionReceived.pick(en)},
            {"followUp", texts::deletionFollowUp.pick(en)}};
}

QString DeleteAccountController::body() const
{
    const auto s = sessionOf(c_);
    // Without a session this is false, so a signed-out user reads the staff text.
    const bool owner = s && s->user.role == server::UserRole::owner;
    return (owner ? texts::deleteOwnerBody : texts::deleteStaffBody).pick(english());
}

QUrl DeleteAccountController::pageUrl() const
{
    if (!c_) return {};
    // An address on the local machine keeps the scheme it was configured with; others are switched
    // below.
    QUrl url(c_->read(settings::deploymentSettingsProvider).accountDeletionUrl());
    // Always the secure scheme, whatever the web host's origin says.
    if (!settings::isLoopbackHost(url.host())) url.setScheme(QStringLiteral("https"));
    return url;
}

QString DeleteAccountController::pageAddress() const
{
    // Without its scheme the address starts with two slashes, which mid(2) cuts off. An empty URL
    // stays empty.
    return pageUrl().toString(QUrl::RemoveScheme).mid(2);
}

void DeleteAccountController::setNote(const QString& note)
{
    // The limit counts UTF-16 units. When the stored note is already at the limit, one more
    // character at the end is cut to the same text, and no signal is sent.
    const QString cut = note.left(kNoteMaxLength);
    if (cut == note_) return;
    note_ = cut;
    emit changed();
}

QCoro::Task<> DeleteAccountController::sendTask()
{
    // A second call while a request is under way ends here, so a double tap sends one request.
    if (!c_ || sending_) co_return;
    QPointer<DeleteAccountController> self(this);
    auto& api = c_->read(server::apiClientProvider);
    sending_ = true;
    // Clears the error of an earlier try before the page is told, so it does not stand beside the
    // sending state.
    errorText_.clear();
    emit changed();
    try {
        co_await api.requestAccountDeletion(settings::deletionNoteOf(note_));
        // Set only once the server has accepted the request; on failure done_ keeps its value and
        // the error text says why.
        if (self) done_ = true;
    } catch (const server::ApiException& e) {
        if (self) {
            // A lost connection gets a text of its own; other server errors are put into words
            // from the exception.
            errorText_ = e.code() == server::ApiErrorCode::network ? texts::deletionNeedsInternet.pick(english())
                                                                   : server::errorMessageFor(e, language());
        }
    } catch (const std::exception& e) {
        qWarning("account deletion: %s", e.what());
        if (self) errorText_ = server::unexpectedErrorMessage(language());
    }
    if (!self) co_return;
    // Reached after success and after the failures caught above, so the page can send again.
    sending_ = false;
    emit changed();
}

void DeleteAccountController::openDeletionPage()
{
    openOrSay(pageUrl());
}

// ---- data export ----

DataExportController::DataExportController(QObject* parent) : AccountPageBase(parent) {}

QString DataExportController::title() const
{
    return texts::exportTitle.pick(english());
}

QString DataExportController::subtitle() const
{
    return texts::exportSubtitle.pick(english());
}

QCoro::Task<> DataExportController::exportTask()
{
    if (!c_ || busy_) co_return;
    // Tested before busy_ is set, so leaving early needs no clean-up and starts no request.
    if (settings::exportOffline(*c_)) {
        showMessage(texts::exportOffline.pick(english()));
        co_return;
    }
    // Taken before the wait: once the request has been answered, the controller may be gone, and
    // the address is then not opened.
    QPointer<DataExportController> self(this);
    auto& api = c_->read(server::apiClientProvider);
    busy_ = true;
    emit changed();
    try {
        const auto url = co_await settings::requestExportLink(api);
        // An answer without an address ends the export quietly; a link that does not
        // open is not reported either (the browser is the user's to choose).
        if (self && url && !open(*url)) qInfo("export: the file's link did not open");
    } catch (const server::ApiException& e) {
        if (self) {
            const bool en = english();
            // The connection can also fail after the offline test above, so that case shows the
            // same message as the early exit.
            if (e.code() == server::ApiErrorCode::network) {
                showMessage(texts::exportOffline.pick(en));
            } else if (e.code() == server::ApiErrorCode::rateLimited) {
                showMessage(texts::exportRateLimited.pick(en));
            } else {
                showMessage(server::errorMessageFor(e, language()));
            }
        }
    } catch (const std::exception& e) {
        qWarning("export: %s", e.what());
        // Details go to the log, and the user sees a general message in the page's language.
        if (self) showMessage(server::unexpectedErrorMessage(language()));
    }
    if (!self) co_return;
    // Ends the busy state after both success and a caught failure, since the handlers above fall
    // through to here.
    busy_ = false;
    emit changed();
}

}  // namespace korvane::settingsviews
