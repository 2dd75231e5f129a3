/*
 * Turns provider state and fixed bilingual texts into the properties that QML shows on the help,
 * legal and update pages. A container has to arrive first, through setApp or setContainer; watch()
 * then ties the providers a page depends on to the single changed() signal. QML answers that
 * signal by calling the getters again, and they read the providers afresh, since no computed text
 * is stored. Without a container the fixed texts still come out, in their non-English wording,
 * while whatever needs a provider is empty or false. User actions go the other way, into a
 * provider, and a failed opening ends in a snack.
 */
#include "app/settings/views/help_views.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/server/views/session_texts.h"
#include "app/settings/core/external_links.h"
#include "app/settings/data/help_updates.h"
#include "app/settings/views/help_texts.h"

#include <QDebug>
#include <QUrl>
#include <QVariantMap>

namespace korvane::settings {

namespace {

// A release's "YYYY-MM-DD" as that day at noon on this device, in the gym's date
// format; empty when the text is not a date.
QString releaseDateText(const frame::GymContext& ctx, const char* date)
{
    const QDate day = QDate::fromString(QString::fromLatin1(date), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return {};
    // Noon leaves about twelve hours on either side, so a small time shift during formatting would
    // keep the same calendar day; midnight could slip to the day before.
    return frame::formatGymDate(ctx, QDateTime(day, QTime(12, 0)));
}

// Takes the task by value so the coroutine owns it while it waits. Only the pointer in what is
// kept, so pass a string literal or something else that outlives the task.
QCoro::Task<> logHelpFailure(QCoro::Task<> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        // The error ends here, because callers drop the returned task and nobody would receive it.
        qWarning("%s: %s", what, e.what());
    }
}

}  // namespace

// ---- shared ----

void HelpControllerBase::setApp(QObject* app)
{
    // Setting the same app again must not reach setContainer, which would connect every signal a
    // second time.
    if (app_ == app) return;
    // Stored before setContainer, which emits changed(), so a handler reading app already gets the
    // new object.
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
}

void HelpControllerBase::setContainer(frame::ProviderContainer* c)
{
    // The container is borrowed, not owned, and must outlive its use here. It is set before
    // watch() and changed(), since the getters that run in response read it.
    c_ = c;
    if (c_) {
        connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &HelpControllerBase::changed);
        connect(&c_->read(frame::gymContextProvider), &frame::Notifier::changed, this, &HelpControllerBase::changed);
        // Adds the subclass's own providers. HelpPageController keeps the empty default, because
        // its content depends only on language and gym context, both connected above.
        watch(*c_);
    }
    // Also sent for a null container, so that the page drops what it showed from the previous one.
    emit changed();
}

bool HelpControllerBase::english() const
{
    // Only the exact code "en" counts; "en_US" or a missing container gives false.
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

void HelpControllerBase::showOpenFailed()
{
    if (c_) c_->read(frame::messengerKeyProvider).show(sessionviews::texts::appOpenFailed.pick(english()));
}

// ---- FAQ, guide, what's new ----

void HelpPageController::setPage(const QString& page)
{
    if (page_ == page) return;
    page_ = page;
    // One signal serves all properties, so a new page name refreshes title, intro and items
    // together.
    emit changed();
}

// setPage accepts any string; an unknown name gives an empty title here and an empty list in
// items().
QString HelpPageController::title() const
{
    const bool en = english();
    if (page_ == QLatin1String("faq")) return helptexts::faqTitle.pick(en);
    if (page_ == QLatin1String("guide")) return helptexts::guideTitle.pick(en);
    if (page_ == QLatin1String("whats-new")) return helptexts::whatsNewTitle.pick(en);
    return {};
}

QString HelpPageController::intro() const
{
    return page_ == QLatin1String("guide") ? helptexts::guideIntro.pick(english()) : QString();
}

// Builds a new list on each read. The map keys are what QML looks up by name, so renaming one here
// means renaming it there too.
QVariantList HelpPageController::items() const
{
    const bool en = english();
    QVariantList out;
    if (page_ == QLatin1String("faq")) {
        for (const auto& q : helptexts::faq) {
            out.append(QVariantMap{{"question", q.question.pick(en)}, {"answer", q.answer.pick(en)}});
        }
    } else if (page_ == QLatin1String("guide")) {
        for (const auto& t : helptexts::guide) {
            out.append(QVariantMap{
                {"icon", QString::fromLatin1(t.icon)}, {"title", t.title.pick(en)}, {"text", t.text.pick(en)}});
        }
    } else if (page_ == QLatin1String("whats-new") && c_) {
        // Dates and digits need the gym context, which is why this page alone stays empty without
        // a container. One copy serves the whole loop, so every release is formatted alike.
        const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
        for (const auto& r : helptexts::releaseHistory) {
            QStringList notes;
            for (const auto& n : r.notes) notes << n.pick(en);
            // The prefix and version are joined before the digits are converted, so "1.2" follows
            // the gym's digit style; the notes are passed on as written.
            out.append(QVariantMap{
                {"version", ctx.localizeDigits(helptexts::versionPrefix.pick(en) + QLatin1String(r.version))},
                {"date", releaseDateText(ctx, r.date)},
                {"notes", notes}});
        }
    }
    return out;
}

// ---- legal summaries ----

void TermsController::setKind(const QString& kind)
{
    // Anything but "privacy" falls back to "terms": setKind("faq") on a new controller yields
    // "terms", equals the default and emits nothing.
    const QString k = kind == QLatin1String("privacy") ? kind : QStringLiteral("terms");
    if (kind_ == k) return;
    kind_ = k;
    emit changed();
}

void TermsController::watch(frame::ProviderContainer& c)
{
    // The version line and the link to the full text depend on this provider, so they appear once
    // the legal information arrives.
    connect(&c.read(legalInfoProvider), &frame::Notifier::changed, this, &HelpControllerBase::changed);
}

QString TermsController::title() const
{
    return (privacy() ? helptexts::privacyTitle : helptexts::termsTitle).pick(english());
}

QString TermsController::summary() const
{
    return helptexts::offlineSummary.pick(english());
}

QStringList TermsController::paragraphs() const
{
    const bool en = english();
    QStringList out;
    if (privacy()) {
        for (const auto& p : helptexts::privacyParagraphs) out << p.pick(en);
    } else {
        for (const auto& p : helptexts::termsParagraphs) out << p.pick(en);
    }
    return out;
}

QString TermsController::versionLine() const
{
    if (!c_) return {};
    const auto legal = c_->read(legalInfoProvider).value();
    if (!legal) return {};
    // Both pages name the terms version: the server sends one version for both texts.
    // Isolated: "2026-10" would otherwise read "10-2026" in an Arabic line.
    return c_->read(frame::gymContextProvider)
        .value()
        .localizeDigits(helptexts::termsVersionPrefix.pick(english()) + frame::bidiIsolate(legal->version));
}

// Empty in three cases: no container, no legal information, or no address for this kind.
// hasFullVersion() rests on that.
QString TermsController::fullAddress() const
{
    if (!c_) return {};
    const auto legal = c_->read(legalInfoProvider).value();
    if (!legal) return {};
    return (privacy() ? legal->privacyUrl : legal->termsUrl).value_or(QString());
}

bool TermsController::hasFullVersion() const
{
    return !fullAddress().isEmpty();
}

QString TermsController::fullVersionLabel() const
{
    return helptexts::fullVersion.pick(english());
}

void TermsController::openFullVersion()
{
    if (!c_) return;
    const QString address = fullAddress().trimmed();
    const QUrl url(address, QUrl::TolerantMode);
    // Stays false for an empty address, an invalid URL or a refused opening, so all three end in
    // the same snack.
    bool opened = false;
    if (!address.isEmpty() && url.isValid()) opened = c_->read(openExternalUrlProvider)(url);
    if (!opened) showOpenFailed();
}

// ---- update banner ----

void UpdateBannerController::watch(frame::ProviderContainer& c)
{
    // Visibility and version come from separate providers, and either can change alone, so both
    // are followed.
    connect(&c.read(updateBannerStateProvider), &frame::Notifier::changed, this, &HelpControllerBase::changed);
    connect(&c.read(updateInfoProvider), &frame::Notifier::changed, this, &HelpControllerBase::changed);
}

bool UpdateBannerController::shown() const
{
    return c_ && c_->read(updateBannerStateProvider).visible();
}

QString UpdateBannerController::text() const
{
    if (!c_) return {};
    const auto& info = c_->read(updateInfoProvider).state();
    if (!info) return {};
    return c_->read(frame::gymContextProvider)
        .value()
        .localizeDigits(helptexts::updateAvailablePrefix.pick(english()) + info->latestVersion);
}

QString UpdateBannerController::downloadLabel() const
{
    return helptexts::downloadUpdate.pick(english());
}

QString UpdateBannerController::closeLabel() const
{
    return helptexts::closeBanner.pick(english());
}

void UpdateBannerController::download()
{
    if (c_ && !openUpdateDownload(*c_)) showOpenFailed();
}

void UpdateBannerController::dismiss()
{
    // Runs without being waited for. The banner disappears when its state provider reports the
    // change, which watch() forwards; nothing is emitted here.
    if (c_) logHelpFailure(c_->read(updateBannerStateProvider).dismiss(), "update banner");
}

// ---- update-required page ----

void UpdateRequiredController::watch(frame::ProviderContainer& c)
{
    connect(&c.read(updateInfoProvider), &frame::Notifier::changed, this, &HelpControllerBase::changed);
    connect(&c.read(frame::sessionProvider), &frame::Notifier::changed, this, &HelpControllerBase::changed);
}

QString UpdateRequiredController::title() const
{
    return helptexts::updateRequiredTitle.pick(english());
}

QString UpdateRequiredController::explanation() const
{
    if (!c_) return {};
    const auto& info = c_->read(updateInfoProvider).state();
    QString text = helptexts::updateRequiredExplanation.pick(english());
    // Both placeholders are filled before localizeDigits runs, so the version numbers change
    // digits with the sentence. Without update information {min} becomes empty text.
    text.replace(QLatin1String("{running}"), c_->read(frame::platformInfoProvider).appVersion);
    text.replace(QLatin1String("{min}"), info ? info->minSupportedVersion : QString());
    return c_->read(frame::gymContextProvider).value().localizeDigits(text);
}

QString UpdateRequiredController::notes() const
{
    if (!c_) return {};
    const auto& info = c_->read(updateInfoProvider).state();
    // Passes the language code itself, not the yes-or-no answer of english(), because
    // updateNotesText chooses the notes by language.
    return info ? updateNotesText(*info, c_->read(frame::localeProvider).state()) : QString();
}

QString UpdateRequiredController::downloadLabel() const
{
    return helptexts::downloadUpdate.pick(english());
}

QString UpdateRequiredController::dataSaved() const
{
    return helptexts::dataSavedHere.pick(english());
}

bool UpdateRequiredController::hasSession() const
{
    return c_ && c_->read(frame::sessionProvider).current().has_value();
}

void UpdateRequiredController::download()
{
    // Without a container the check stops at c_, so neither the download nor the snack is
    // attempted.
    if (c_ && !openUpdateDownload(*c_)) showOpenFailed();
}

}  // namespace korvane::settings
