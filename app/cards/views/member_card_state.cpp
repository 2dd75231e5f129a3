/*
 * Turns one member's stored card into values QML can bind to, and runs its send and share. A
 * container and a member id must both be set before start() connects the providers; from then on
 * their changes are passed on as the single changed() signal, and the getters read the providers
 * afresh instead of keeping copies. Getters that need the member go through card() and give an
 * empty or default value when it returns null. send() and shareNow() are coroutines that may
 * outlive the object, so they copy what they need before they wait.
 */
#include "app/cards/views/member_card_state.h"

#include "app/cards/core/card_providers.h"
#include "app/cards/data/card_service.h"
#include "app/cards/data/card_texts.h"
#include "app/cards/views/card_face.h"
#include "app/cards/views/card_views_texts.h"
#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/desk_session.h"

#include <QDir>

#include <algorithm>

namespace korvane::cards {

// Takes 86 % of the shorter side, held between 160 and 520. A space of 400 by 800 gives 344, 900
// by 700 gives 520 instead of 602, and 100 by 100 gives 160 instead of 86, so the code can be
// larger than a very small space.
double memberCardQrSide(double width, double height)
{
    return std::clamp(0.86 * std::min(width, height), 160.0, 520.0);
}

MemberCardState::MemberCardState(QObject* parent) : QObject(parent) {}

void MemberCardState::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    // An app object for which no container is found leaves c_ as it was.
    if (frame::ProviderContainer* c = frame::AppScope::containerFor(app)) c_ = c;
    start();
}

void MemberCardState::setMemberId(const QString& id)
{
    if (memberId_ == id) return;
    memberId_ = id;
    start();
}

void MemberCardState::setContainer(frame::ProviderContainer& c)
{
    c_ = &c;
    start();
}

void MemberCardState::start()
{
    // The app and the member id may arrive in either order: each setter calls this, and the one
    // that completes the pair makes the connections. started_ keeps them to one set, since a
    // second set would emit changed() twice for each change.
    if (!c_ || memberId_.isEmpty() || started_) {
        emit changed();
        return;
    }
    started_ = true;
    frame::ProviderContainer& c = *c_;
    // Everything the card shows follows at once: the card itself (member, gym,
    // template), the last message, the logo, the language, the digits and the role.
    const std::initializer_list<frame::Notifier*> inputs{
        &c.read(memberCardProvider, memberId_), &c.read(lastCardMessageProvider, memberId_),
        &c.read(gymLogoImageProvider),          &c.read(frame::localeProvider),
        &c.read(frame::gymContextProvider),     &c.read(members::deskSessionProvider)};
    for (frame::Notifier* n : inputs) {
        connect(n, &frame::Notifier::changed, this, &MemberCardState::changed);
    }
    emit changed();
}

bool MemberCardState::english() const
{
    // False without a container and for any locale but "en", so the texts fall back to Arabic.
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

// Null unless the watch is in its Data phase and found a member. The pointer leads into the
// provider's value: use it at once and do not hold it across a co_await.
const MemberCardData* MemberCardState::card() const
{
    if (!started_) return nullptr;
    const MemberCardWatch& w = c_->read(memberCardProvider, memberId_);
    if (w.phase() != MemberCardWatch::Phase::Data || !w.value()) return nullptr;
    return &*w.value();
}

QString MemberCardState::body() const
{
    if (!started_) return QStringLiteral("loading");
    const MemberCardWatch& w = c_->read(memberCardProvider, memberId_);
    switch (w.phase()) {
    case MemberCardWatch::Phase::Loading:
        // A reload keeps showing the card it has.
        if (!w.hasValue()) return QStringLiteral("loading");
        // hasValue() tells whether there is a result at all; a result that is itself empty means
        // the member does not exist.
        return w.value() ? QStringLiteral("card") : QStringLiteral("missing");
    case MemberCardWatch::Phase::Error:
        return QStringLiteral("failure");
    case MemberCardWatch::Phase::Data:
        break;
    }
    return w.value() ? QStringLiteral("card") : QStringLiteral("missing");
}

QVariant MemberCardState::face() const
{
    const MemberCardData* d = card();
    if (!d) return {};
    CardFace f;
    f.cardTemplate = d->cardTemplate;
    f.bindings = d->bindings;
    f.logo = c_->read(gymLogoImageProvider).image();
    f.images = c_->read(cardImagesProvider, d->cardTemplate).images;
    return QVariant::fromValue(f);
}

bool MemberCardState::formatChoice() const
{
    const MemberCardData* d = card();
    // A template with a single format leaves nothing to choose.
    return d && d->cardTemplate.formats().size() > 1;
}

QString MemberCardState::format() const
{
    const MemberCardData* d = card();
    // chosen_ is not overwritten when the template lacks it, so the choice counts again once a
    // template offers it.
    const bool offered = d && d->cardTemplate.offers(chosen_);
    return cardFormatName(offered ? chosen_ : CardFormat::story);
}

void MemberCardState::setFormat(const QString& format)
{
    // Any name but "square" counts as story.
    const CardFormat f = format == QLatin1String("square") ? CardFormat::square : CardFormat::story;
    if (f == chosen_) return;
    chosen_ = f;
    emit changed();
}

QString MemberCardState::cardLabel() const
{
    const MemberCardData* d = card();
    if (!d) return {};
    const bool en = english();
    return viewtexts::cardLabelStart.pick(en) + d->member.name + viewtexts::cardLabelMiddle.pick(en)
           + d->member.membershipNumber;
}

QString MemberCardState::memberName() const
{
    const MemberCardData* d = card();
    return d ? d->member.name : QString();
}

QString MemberCardState::numberText() const
{
    const MemberCardData* d = card();
    // The isolate keeps the # and the number together in their order inside right-to-left text.
    return d ? frame::bidiIsolate(QStringLiteral("#") + d->member.membershipNumber) : QString();
}

QVariantMap MemberCardState::status() const
{
    const MemberCardData* d = card();
    if (!d) return {};
    const LastCardMessage& last = c_->read(lastCardMessageProvider, memberId_);
    std::optional<server::CardMessage> message;
    // Without a finished load the message stays empty, and the line rests on the member's own
    // fields.
    if (last.phase() == LastCardMessage::Phase::Data && last.hasValue()) message = last.value();
    std::optional<QDateTime> sentAt;
    if (d->member.cardSentAt) sentAt = d->member.cardSentAt->toQDateTime();
    const CardStatusLine line = cardSendStatusLine(d->member.cardStatus, sentAt, d->member.cardError, message,
                                                   c_->read(frame::gymContextProvider).value(), english());
    return {{QStringLiteral("icon"), line.icon},
            {QStringLiteral("text"), line.text},
            {QStringLiteral("role"), colorRoleName(line.color)}};
}

bool MemberCardState::whatsAppSettings() const
{
    if (!card()) return false;
    const bool en = english();
    const auto& session = c_->read(members::deskSessionProvider).state();
    const bool owner = session && session->role == QLatin1String("owner");
    // The reason for the status is known here only by its text. The comparison works because both
    // sides are picked in the same language, so status() and this method must go on using
    // english() alike.
    return owner && status().value(QStringLiteral("text")).toString() == texts::skipNotLinked.pick(en);
}

bool MemberCardState::hasPhone() const
{
    const MemberCardData* d = card();
    // A phone can be absent or an empty string; both count as none.
    return d && d->member.phone && !d->member.phone->isEmpty();
}

QString MemberCardState::failedHint() const
{
    const MemberCardData* d = card();
    if (!d || d->member.cardStatus != db::CardStatus::failed) return {};
    return texts::sendFailed.pick(english());
}

QVariantMap MemberCardState::texts() const
{
    const bool en = english();
    return {{QStringLiteral("title"), viewtexts::membershipCard.pick(en)},
            {QStringLiteral("failure"), texts::actionFailed.pick(en)},
            {QStringLiteral("missing"), viewtexts::memberGone.pick(en)},
            {QStringLiteral("portrait"), viewtexts::portrait.pick(en)},
            {QStringLiteral("square"), viewtexts::square.pick(en)},
            {QStringLiteral("whatsAppSettings"), viewtexts::whatsAppSettings.pick(en)},
            {QStringLiteral("send"), viewtexts::sendOnWhatsApp.pick(en)},
            {QStringLiteral("addPhone"), texts::addPhoneToSend.pick(en)},
            {QStringLiteral("addNumber"), viewtexts::addNumber.pick(en)},
            {QStringLiteral("share"), viewtexts::share.pick(en)},
            {QStringLiteral("saveImage"), viewtexts::saveImage.pick(en)},
            {QStringLiteral("showQr"), viewtexts::showQr.pick(en)},
            {QStringLiteral("qrHint"), viewtexts::qrHint.pick(en)},
            {QStringLiteral("close"), viewtexts::close.pick(en)}};
}

void MemberCardState::sendOnWhatsApp()
{
    // The object goes in as a parameter, not a capture: parameters are copied into the coroutine's
    // frame, while captures would vanish with the temporary lambda at the first suspension.
    [](MemberCardState* self) -> QCoro::Task<> { co_await self->send(); }(this);
}

void MemberCardState::shareCard(bool imageOnly)
{
    [](MemberCardState* self, bool imageOnly) -> QCoro::Task<> { co_await self->shareNow(imageOnly); }(this, imageOnly);
}

QCoro::Task<> MemberCardState::send()
{
    // sending_ refuses a second send while the first waits for its answer.
    if (!c_ || memberId_.isEmpty() || sending_) co_return;
    // Taken now: the page may close while the request runs.
    frame::ProviderContainer* c = c_;
    const QString id = memberId_;
    const bool en = english();
    frame::AppMessenger& messenger = c->read(frame::messengerKeyProvider);
    CardService& service = c->read(cardServiceProvider);
    // Becomes null when the object is destroyed, which tells the code after the co_await whether
    // members may still be touched.
    QPointer<MemberCardState> self(this);
    sending_ = true;
    emit changed();
    try {
        const server::CardMessage answer = co_await service.sendCard(id);
        // Goes through the local c and id, because the object may be gone by now.
        c->read(lastCardMessageProvider, id).reload();
        // A page closed meanwhile confirms nothing; a failure is still told.
        if (self) messenger.enqueue(cardSendConfirmation(answer, en));
    } catch (...) {
        messenger.enqueue(cardErrorMessage(std::current_exception(), en));
    }
    if (self) {
        self->sending_ = false;
        emit self->changed();
    }
}

QCoro::Task<> MemberCardState::shareNow(bool imageOnly)
{
    const MemberCardData* d = card();
    // No card means nothing to share, and d is not used again after the request is built, before
    // the wait.
    if (!d || sharing_) co_return;
    frame::ProviderContainer* c = c_;
    const bool en = english();
    frame::AppMessenger& messenger = c->read(frame::messengerKeyProvider);
    const CardShareRequest request = memberCardShareRequest(
        *c, *d, chosen_ == CardFormat::square ? CardFormat::square : CardFormat::story, imageOnly);
    const ShareMemberCard share = c->read(shareMemberCardProvider).share;
    QPointer<MemberCardState> self(this);
    sharing_ = true;
    emit changed();
    try {
        // A missing share function ends in the same message as a share that failed.
        if (!share) throw CardShareFailed("no share function");
        const CardShareResult result = co_await share(request);
        // A saved image says where it went; a share that did not take the file says
        // where the file waits. A cancelled save says nothing.
        if (!result.path.isEmpty() && (imageOnly || !result.handedOver)) {
            const frame::AppText& said = imageOnly ? viewtexts::imageSavedTo : viewtexts::imageReadyAt;
            // The isolate keeps the parts of the path in order inside an Arabic sentence.
            messenger.enqueue(said.pick(en) + frame::bidiIsolate(QDir::toNativeSeparators(result.path)));
        }
    } catch (...) {
        messenger.enqueue(viewtexts::imageFailed.pick(en));
    }
    if (self) {
        self->sharing_ = false;
        emit self->changed();
    }
}

}  // namespace korvane::cards
