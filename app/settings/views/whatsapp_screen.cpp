/*
 * Backs the gym's WhatsApp settings page, its row in the settings list and the painted QR image.
 * Two free functions turn a server status into display data, and the controllers feed them from
 * the repository and locale providers. On the page, a link request stores a pending link and
 * starts a timer; ticks refresh the status and renew the link after its expiry, and a status other
 * than linking ends the process. State reaches QML through one shared changed signal per
 * controller. The tasks are coroutines that can outlive their controller, so they check a QPointer
 * after a wait before touching members.
 */
#include "app/settings/views/whatsapp_screen.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/messenger.h"
#include "app/members/core/phone_number.h"
#include "app/server/api_error.h"
#include "app/settings/data/whatsapp_link.h"
#include "app/settings/views/whatsapp_account_texts.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace korvane::settingsviews {

using server::WhatsAppStatus;

namespace {

// Digits are localized first, then the result is isolated, so the number keeps its own reading
// direction inside Arabic text.
QString whatsAppNumberShown(const QString& number, const frame::GymContext& ctx)
{
    return frame::bidiIsolate(ctx.localizeDigits(number));
}

}  // namespace

// The keys are what the page looks up in its card property, so a renamed key has to be changed in
// QML too.
QVariantMap WhatsAppStatusCard::toMap() const
{
    return {{"kind", kind},
            {"icon", icon},
            {"text", text},
            {"tone", tone},
            {"numberLine", numberLine},
            {"sinceLine", sinceLine},
            {"sentLine", sentLine},
            {"action", action},
            {"actionLabel", actionLabel},
            {"actionIcon", actionIcon},
            {"actionFilled", actionFilled},
            {"actionEnabled", actionEnabled},
            {"hint", hint}};
}

// Fields that a status does not set stay empty or false, so the paused card offers no action. The
// kind starts as "line" and only the connected and panel cases replace it.
WhatsAppStatusCard whatsAppStatusCard(const server::GymWhatsApp& w, bool holdsPendingLink, const frame::GymContext& ctx,
                                      bool english)
{
    const bool hasNumber = w.number.has_value();
    WhatsAppStatusCard card;
    card.kind = QStringLiteral("line");
    // Linking needs a stored number, so without one the button is shown but disabled. The hint
    // that explains this appears only when the caller asks for it.
    const auto linkAction = [&](const frame::AppText& label, bool withHint) {
        card.action = QStringLiteral("link");
        card.actionLabel = label.pick(english);
        card.actionIcon = QStringLiteral("qr");
        card.actionFilled = true;
        card.actionEnabled = hasNumber;
        if (withHint && !hasNumber) card.hint = texts::saveNumberFirst.pick(english);
    };
    switch (w.status) {
    case WhatsAppStatus::connected:
        card.kind = QStringLiteral("connected");
        card.icon = QStringLiteral("check-circle");
        card.text = texts::linked.pick(english);
        card.tone = QStringLiteral("success");
        if (w.number) card.numberLine = whatsAppNumberShown(*w.number, ctx);
        if (w.linkedAt) card.sinceLine = texts::linkedSince.pick(english) + ctx.formatDateTime(*w.linkedAt);
        card.sentLine = texts::sentToday.pick(english) + frame::formatCount(ctx, w.sentToday)
                        + texts::sentTodayOf.pick(english) + frame::formatCount(ctx, w.dailyCap);
        card.action = QStringLiteral("unlink");
        card.actionLabel = texts::unlink.pick(english);
        card.actionIcon = QStringLiteral("close");
        card.actionFilled = false;
        card.actionEnabled = true;
        break;
    case WhatsAppStatus::paused:
        card.icon = QStringLiteral("hourglass");
        card.text = texts::paused.pick(english);
        card.tone = QStringLiteral("warning");
        break;
    case WhatsAppStatus::disconnected:
    case WhatsAppStatus::banned:
        card.icon = QStringLiteral("error-circle");
        card.text = (w.status == WhatsAppStatus::banned ? texts::banned : texts::disconnected).pick(english);
        card.tone = QStringLiteral("error");
        // No hint is requested here: with no stored number the button is disabled and the hint
        // stays empty.
        linkAction(texts::linkAgain, false);
        break;
    case WhatsAppStatus::linking:
        // The server can report linking while this controller holds no QR code, for example when
        // the link was started in another session. Only the holder gets the panel, which takes its
        // content from the qr and pairingLine properties; others get a status line with a link
        // button.
        if (holdsPendingLink) {
            card.kind = QStringLiteral("panel");
            break;
        }
        card.icon = QStringLiteral("phone-off");
        card.text = texts::waitingToLink.pick(english);
        card.tone = QStringLiteral("muted");
        linkAction(texts::link, true);
        break;
    case WhatsAppStatus::unlinked:
        card.icon = QStringLiteral("phone-off");
        card.text = texts::notLinked.pick(english);
        card.tone = QStringLiteral("muted");
        linkAction(texts::link, true);
        break;
    }
    return card;
}

// A missing gym is treated as a default GymWhatsApp, so the row still gets a view.
WhatsAppTileView whatsAppTileView(const std::optional<server::Gym>& gym, const frame::GymContext& ctx, bool english)
{
    const server::GymWhatsApp w = gym ? gym->whatsapp : server::GymWhatsApp{};
    WhatsAppTileView view;
    view.needsRelink = settings::whatsAppNeedsRelink(gym);
    // The relink warning comes before the plain status text and returns early, so subtitle and
    // warning label carry the same words.
    if (view.needsRelink) {
        view.subtitle = texts::relink.pick(english);
        view.warningLabel = view.subtitle;
        return view;
    }
    switch (w.status) {
    case WhatsAppStatus::connected:
        view.subtitle = texts::linked.pick(english);
        // The number is appended only if stored, giving the linked text, a dot and the number;
        // otherwise the linked text stands alone.
        if (w.number) view.subtitle += QStringLiteral(" · ") + whatsAppNumberShown(*w.number, ctx);
        break;
    case WhatsAppStatus::linking:
        view.subtitle = texts::waitingToLink.pick(english);
        break;
    case WhatsAppStatus::paused:
        view.subtitle = texts::paused.pick(english);
        break;
    case WhatsAppStatus::disconnected:
        view.subtitle = texts::disconnected.pick(english);
        break;
    case WhatsAppStatus::banned:
        view.subtitle = texts::banned.pick(english);
        break;
    case WhatsAppStatus::unlinked:
        view.subtitle = texts::notLinked.pick(english);
        break;
    }
    return view;
}

// Both failures end in a null image: text that cannot be decoded returns early, and bytes that are
// no picture make fromData return a null QImage.
QImage qrImageOf(const QString& qrDataUrl)
{
    const auto bytes = settings::decodeQrDataUrl(qrDataUrl);
    if (!bytes) return {};
    return QImage::fromData(*bytes);
}

// ---- the page ----

WhatsAppSettingsController::WhatsAppSettingsController(QObject* parent) : QObject(parent) {}

WhatsAppSettingsController::~WhatsAppSettingsController() = default;

void WhatsAppSettingsController::setApp(QObject* app)
{
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
}

// Changes of the locale and of the repository are both forwarded as changed, which is the notify
// signal of all this controller's properties, so QML reads them again. A null container is
// accepted; the getters then use their fallbacks.
void WhatsAppSettingsController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (c_) {
        connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this,
                &WhatsAppSettingsController::changed);
        connect(&c_->read(settings::whatsAppRepositoryProvider), &frame::Notifier::changed, this,
                &WhatsAppSettingsController::changed);
    }
    emit changed();
}

// Without a container this is false, so Arabic is the default language.
bool WhatsAppSettingsController::english() const
{
    return c_ && c_->read(frame::localeProvider).state() == QStringLiteral("en");
}

// The fallback context lets callers format text before a container is set.
frame::GymContext WhatsAppSettingsController::context() const
{
    if (!c_) return frame::GymContext(QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("UTC"));
    return c_->read(frame::gymContextProvider).value();
}

QVariantMap WhatsAppSettingsController::texts() const
{
    const bool en = english();
    return {{"title", texts::gymWhatsApp.pick(en)},
            {"trialService", texts::trialService.pick(en)},
            {"trialServiceBody", texts::trialServiceBody.pick(en)},
            {"numberLabel", texts::numberLabel.pick(en)},
            {"numberHint", texts::numberHintPrefix.pick(en) + frame::bidiIsolate(QStringLiteral("0944 123 456"))},
            {"saveNumber", texts::saveNumber.pick(en)},
            {"preparing", texts::preparing.pick(en)},
            {"scanSteps", texts::scanSteps.pick(en)},
            {"qrLabel", texts::qrLabel.pick(en)},
            {"waitingForScan", texts::waitingForScan.pick(en)},
            {"codeRenewed", texts::codeRenewed.pick(en)},
            {"receiptTitle", texts::receiptTitle.pick(en)},
            {"receiptSubtitle", texts::receiptSubtitle.pick(en)},
            {"saveAdvice", texts::saveAdvice.pick(en)}};
}

// The country decides how a number typed without an international prefix is read. SY stands in
// when there is no container, no gym or an empty country.
QString WhatsAppSettingsController::country() const
{
    if (!c_) return QStringLiteral("SY");
    const auto gym = c_->read(settings::whatsAppRepositoryProvider).gym();
    return gym && !gym->country.isEmpty() ? gym->country : QStringLiteral("SY");
}

void WhatsAppSettingsController::setNumberText(const QString& text)
{
    // Setting the same text again is ignored only while no error is shown; otherwise it goes on
    // and clears the error.
    if (text == numberText_ && numberError_.isEmpty()) return;
    numberText_ = text;
    numberError_.clear();
    emit changed();
}

// An unreadable number still shows the button, so that pressing it can produce the error text. A
// readable one is compared in its normalized form, so retyping the stored number with other
// spacing does not count as a change.
bool WhatsAppSettingsController::showSaveButton() const
{
    if (numberText_.trimmed().isEmpty() || !c_) return false;
    const auto typed = members::normalizePhoneE164(numberText_, country());
    return !typed || typed != c_->read(settings::whatsAppRepositoryProvider).current().number;
}

// Holding a pending link is what switches the card from a status line to the QR panel while the
// server reports linking.
QVariantMap WhatsAppSettingsController::card() const
{
    if (!c_) return {};
    const auto current = c_->read(settings::whatsAppRepositoryProvider).current();
    return whatsAppStatusCard(current, pendingLink_.has_value(), context(), english()).toMap();
}

QString WhatsAppSettingsController::qr() const
{
    return pendingLink_ ? pendingLink_->qr : QString();
}

QString WhatsAppSettingsController::pairingLine() const
{
    // A link without a pairing code and one with an empty code both give no line.
    if (!pendingLink_ || !pendingLink_->pairingCode || pendingLink_->pairingCode->isEmpty()) return {};
    return texts::pairingCodePrefix.pick(english()) + frame::bidiIsolate(*pendingLink_->pairingCode);
}

bool WhatsAppSettingsController::receiptValue() const
{
    // While a change is being sent the switch shows the chosen value. Once that is cleared it
    // shows the repository's value again, so a failed request needs no separate rollback.
    if (pendingReceipt_) return *pendingReceipt_;
    if (!c_) return false;
    const auto gym = c_->read(settings::whatsAppRepositoryProvider).gym();
    return gym && gym->settings.receipts.autoSend;
}

void WhatsAppSettingsController::showMessage(const QString& text)
{
    if (c_) c_->read(frame::messengerKeyProvider).show(text);
}

// The exception's own text goes to the log only; the user sees a general message in the current
// language.
void WhatsAppSettingsController::showFailure(const char* what, const std::exception& e)
{
    qWarning("whatsapp: %s failed: %s", what, e.what());
    showMessage(server::unexpectedErrorMessage(english() ? QStringLiteral("en") : QStringLiteral("ar")));
}

// Timer, link and renewal mark are cleared together, because pollTick and the card both depend on
// the pending link. A tick that still arrives finds no link and returns.
void WhatsAppSettingsController::stopLinking()
{
    pollTimer_.reset();
    pendingLink_.reset();
    renewed_ = false;
    emit changed();
}

void WhatsAppSettingsController::open()
{
    openTask();
}

// The stored number is put in the field before the request, so the page need not wait for the
// server to show it. With no stored number the field keeps its text.
QCoro::Task<> WhatsAppSettingsController::openTask()
{
    if (!c_) co_return;
    const auto number = c_->read(settings::whatsAppRepositoryProvider).current().number;
    if (number) {
        numberText_ = members::phoneForInput(number, country());
        emit changed();
    }
    co_await refreshStatus();
}

QCoro::Task<> WhatsAppSettingsController::saveNumberTask()
{
    if (!c_ || busy_) co_return;
    // The country is read once, so the number is parsed and later formatted under the same country
    // even if the gym data changes during the request.
    const QString country = this->country();
    const auto e164 = members::normalizePhoneE164(numberText_, country);
    if (!e164) {
        numberError_ = texts::numberInvalid.pick(english());
        emit changed();
        co_return;
    }
    // The page may be closed while the request runs. The QPointer then becomes null, and the
    // coroutine must return without using any member.
    QPointer<WhatsAppSettingsController> self(this);
    auto& repo = c_->read(settings::whatsAppRepositoryProvider);
    busy_ = true;
    emit changed();
    try {
        co_await repo.saveNumber(*e164);
        if (!self) co_return;
        numberText_ = members::phoneForInput(*e164, country);
        // A pending link was requested before this number was saved, so its QR code is dropped and
        // the user has to start linking again.
        stopLinking();
        showMessage(texts::numberSaved.pick(english()));
    } catch (const server::ApiException& e) {
        if (self) {
            // An error the server ties to the number field is shown beside the field; other API
            // errors appear as a message.
            if (const auto field = server::fieldErrorOf(e, QStringLiteral("whatsapp.number"))) {
                numberError_ = *field;
            } else {
                showMessage(server::errorMessageFor(e, english() ? QStringLiteral("en") : QStringLiteral("ar")));
            }
        }
    } catch (const std::exception& e) {
        if (self) showFailure("saving the number", e);
    }
    if (!self) co_return;
    busy_ = false;
    emit changed();
}

// Used for the first link and for renewals, with renew deciding whether the page says the code was
// renewed. The preparing flag keeps two link requests from overlapping. If a renewal fails, the
// old link and timer stay, so a later tick finds the link expired and tries again.
QCoro::Task<> WhatsAppSettingsController::startLinkTask(bool renew)
{
    if (!c_ || preparing_) co_return;
    QPointer<WhatsAppSettingsController> self(this);
    auto& repo = c_->read(settings::whatsAppRepositoryProvider);
    busy_ = true;
    preparing_ = true;
    emit changed();
    try {
        server::WhatsAppLink link = co_await repo.link();
        if (!self) co_return;
        pendingLink_ = std::move(link);
        renewed_ = renew;
        // Assigning the new handle replaces the one from the previous link, so a renewal leaves
        // the controller with a single timer handle.
        pollTimer_ = c_->read(frame::timerServiceProvider).periodic(kWhatsAppPollMs, [self] {
            if (self) self->pollTick();
        });
    } catch (const server::ApiException& e) {
        if (self) {
            const bool en = english();
            // These two codes have a more helpful text than the general one: conflict shows the
            // not-set-up message, and a validation failure asks for a saved number first.
            if (e.code() == server::ApiErrorCode::conflict) {
                showMessage(texts::notSetUp.pick(en));
            } else if (e.code() == server::ApiErrorCode::validationFailed) {
                showMessage(texts::saveNumberFirst.pick(en));
            } else {
                showMessage(server::errorMessageFor(e, en ? QStringLiteral("en") : QStringLiteral("ar")));
            }
        }
    } catch (const std::exception& e) {
        if (self) showFailure("linking", e);
    }
    if (!self) co_return;
    busy_ = false;
    preparing_ = false;
    emit changed();
}

QCoro::Task<> WhatsAppSettingsController::pollTick()
{
    // One status request at a time: a tick while the last one is unanswered does nothing.
    if (!pendingLink_ || preparing_ || pollInFlight_) co_return;
    QPointer<WhatsAppSettingsController> self(this);
    pollInFlight_ = true;
    co_await refreshStatus();
    if (!self) co_return;
    // refreshStatus handles its own request errors, so this line is also reached after a failed
    // request and polling goes on.
    pollInFlight_ = false;
    // Expiry is checked after the refresh, since a scan completed just in time clears the pending
    // link and must not trigger a new code. With an expiry of 12:00:00, a tick at 11:59:59 only
    // polls, while one at 12:00:02 polls and then renews if still linking.
    if (pendingLink_ && clock() >= pendingLink_->expiresAt) co_await startLinkTask(true);
}

QCoro::Task<> WhatsAppSettingsController::refreshStatus()
{
    if (!c_) co_return;
    QPointer<WhatsAppSettingsController> self(this);
    auto& repo = c_->read(settings::whatsAppRepositoryProvider);
    // Taken before the request, because the refresh may change what the repository reports as
    // current.
    const WhatsAppStatus before = repo.current().status;
    try {
        const server::GymWhatsApp now = co_await repo.refresh();
        if (!self) co_return;
        // The pulse is for a link completed from this page: the status has just become connected
        // and a link is held. This test has to precede stopLinking, which clears the link.
        if (now.status == WhatsAppStatus::connected && before != WhatsAppStatus::connected && pendingLink_) {
            if (pulse) {
                pulse();
            } else {
                qInfo("whatsapp: linked (no haptic feedback on this device)");
            }
        }
        // A status other than linking means the QR code has served its purpose or is void, so the
        // panel and polling end here.
        if (now.status != WhatsAppStatus::linking) stopLinking();
        emit changed();
    } catch (const server::ApiException&) {
        // The page keeps what it showed; the next tick tries again.
    } catch (const std::exception& e) {
        qWarning("whatsapp: the status could not be read: %s", e.what());
    }
}

QCoro::Task<> WhatsAppSettingsController::unlinkTask()
{
    if (!c_ || busy_) co_return;
    QPointer<WhatsAppSettingsController> self(this);
    bool yes = false;
    if (confirmUnlink) {
        yes = co_await confirmUnlink();
    } else {
        const bool en = english();
        yes = co_await frame::Messenger::instance()->confirmAction(
            texts::unlinkTitle.pick(en), texts::unlinkBody.pick(en), texts::unlink.pick(en),
            frame::texts::cancel.pick(en));
    }
    // The prompt can stay open for long, so the controller may be gone by the time it is answered.
    // Busy is set only after a yes, which leaves the page usable if the user declines.
    if (!self || !yes) co_return;
    auto& repo = c_->read(settings::whatsAppRepositoryProvider);
    busy_ = true;
    emit changed();
    try {
        co_await repo.unlink();
        if (self) showMessage(texts::numberUnlinked.pick(english()));
    } catch (const server::ApiException& e) {
        if (self) showMessage(server::errorMessageFor(e, english() ? QStringLiteral("en") : QStringLiteral("ar")));
    } catch (const std::exception& e) {
        if (self) showFailure("unlinking", e);
    }
    if (!self) co_return;
    busy_ = false;
    emit changed();
}

QCoro::Task<> WhatsAppSettingsController::setReceiptAutoSendTask(bool on)
{
    // The pending value doubles as the guard: while it is set, a second change is ignored and
    // receiptEnabled is false. The busy flag is not involved, so the switch works independently of
    // saving or linking.
    if (!c_ || pendingReceipt_) co_return;
    QPointer<WhatsAppSettingsController> self(this);
    auto& repo = c_->read(settings::whatsAppRepositoryProvider);
    pendingReceipt_ = on;
    emit changed();
    try {
        co_await repo.setReceiptAutoSend(on);
    } catch (const server::ApiException& e) {
        if (self) showMessage(server::errorMessageFor(e, english() ? QStringLiteral("en") : QStringLiteral("ar")));
    } catch (const std::exception& e) {
        if (self) showFailure("the receipt switch", e);
    }
    if (!self) co_return;
    pendingReceipt_.reset();
    emit changed();
}

// ---- the settings row ----

WhatsAppTileController::WhatsAppTileController(QObject* parent) : QObject(parent) {}

void WhatsAppTileController::setApp(QObject* app)
{
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
}

// The gym context is watched too, since the subtitle contains a number formatted with it.
void WhatsAppTileController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (c_) {
        connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &WhatsAppTileController::changed);
        connect(&c_->read(settings::whatsAppRepositoryProvider), &frame::Notifier::changed, this,
                &WhatsAppTileController::changed);
        connect(&c_->read(frame::gymContextProvider), &frame::Notifier::changed, this,
                &WhatsAppTileController::changed);
    }
    emit changed();
}

bool WhatsAppTileController::english() const
{
    return c_ && c_->read(frame::localeProvider).state() == QStringLiteral("en");
}

QString WhatsAppTileController::title() const
{
    return texts::gymWhatsApp.pick(english());
}

// Built anew for each property read and not cached, so the subtitle and warning follow the
// providers without extra state.
WhatsAppTileView WhatsAppTileController::view() const
{
    if (!c_) return {};
    return whatsAppTileView(c_->read(settings::whatsAppRepositoryProvider).gym(),
                            c_->read(frame::gymContextProvider).value(), english());
}

// ---- the QR square ----

QrSquare::QrSquare(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QrSquare::setSource(const QString& source)
{
    // An unchanged source returns early, which avoids decoding the same picture again.
    if (source == source_) return;
    source_ = source;
    // The image is replaced before sourceChanged is emitted, because hasImage shares that signal
    // and is read from the image.
    image_ = qrImageOf(source);
    update();
    emit sourceChanged();
}

void QrSquare::paint(QPainter* painter)
{
    if (image_.isNull()) return;
    // Smoothing would blur the edges between dark and light modules when the small picture is
    // enlarged, making the code harder to scan.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF box = boundingRect();
    // The largest size that fits without distortion, then centred. A 100 by 100 image in a 300 by
    // 200 box becomes 200 by 200, placed at x 50 and y 0.
    const QSizeF size = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter->drawImage(target, image_);
}

}  // namespace korvane::settingsviews
