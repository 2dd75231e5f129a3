/*
 * Gets a member's card to them once their phone number is saved. When online, it waits for the
 * member to be synced and sends the card through the card service; if that gives no answer and the
 * form is still shown, it uses the share function instead. The result is the confirmation text
 * after a send, an empty text after a share that was taken, and none otherwise.
 */
#include "app/cards/data/card_after_phone.h"

#include "app/cards/core/card_providers.h"
#include "app/cards/data/card_service.h"
#include "app/cards/data/member_card.h"
#include "app/frame/frame_providers.h"
#include "app/sync/engine/sync_bindings.h"

namespace korvane::cards {

const frame::Provider<MemberCardShare> memberCardShareProvider{
    "memberCardShareProvider", [](frame::ProviderContainer& c) {
        // Kept as a pointer for later calls, so the container must outlive the share function.
        frame::ProviderContainer* pc = &c;
        return std::make_unique<MemberCardShare>([pc](QString memberId) -> QCoro::Task<bool> {
            // The card as stored now, through the app's share function (which may be replaced).
            const std::optional<MemberCardData> card =
                co_await loadMemberCard(pc->read(frame::appDatabaseProvider), memberId);
            if (!card) co_return false;
            const ShareMemberCard share = pc->read(shareMemberCardProvider).share;
            if (!share) co_return false;
            const CardShareResult shared = co_await share(memberCardShareRequest(*pc, *card, CardFormat::story, false));
            co_return shared.handedOver;
        });
    }};

QCoro::Task<std::optional<QString>> sendCardAfterPhoneSaved(frame::ProviderContainer& c, QString memberId,
                                                            std::function<bool()> stillShown)
{
    // Everything read once, now: the form may be gone when the steps below resume.
    const bool english = c.read(frame::localeProvider).state() == QLatin1String("en");
    // An unknown connection state counts as online, so the send is tried first.
    const bool online = c.read(sync::onlineProvider).state().value_or(true);
    CardService& service = c.read(cardServiceProvider);
    frame::TimerService& timers = c.read(frame::timerServiceProvider);
    const frame::SyncCallback syncNow = c.read(frame::syncNowProvider);
    const MemberCardShare share = c.read(memberCardShareProvider);

    if (online) {
        bool answered = false;
        QString confirmation;
        try {
            if (co_await waitUntilMemberSynced(service.database(), timers, syncNow, memberId)) {
                const server::CardMessage answer = co_await service.sendCard(memberId);
                confirmation = cardSendConfirmation(answer, english);
                // Set before the reload, so an exception there still returns the confirmation and
                // the card is not shared as well.
                answered = true;
                if (stillShown && stillShown()) c.read(lastCardMessageProvider, memberId).reload();
            }
        } catch (...) {
            // Not shown: the card goes to the share sheet instead.
        }
        if (answered) co_return confirmation;
    }
    // A missing stillShown counts as a closed form, so no share is started.
    if (!stillShown || !stillShown()) co_return std::nullopt;
    try {
        if (share && co_await share(memberId)) co_return QString();
    } catch (...) {
    }
    co_return std::nullopt;
}

std::function<QCoro::Task<std::optional<QString>>(QString, std::function<bool()>)> cardAfterPhoneStep(
    frame::ProviderContainer& c)
{
    frame::ProviderContainer* pc = &c;
    return [pc](QString memberId, std::function<bool()> stillShown) {
        return sendCardAfterPhoneSaved(*pc, std::move(memberId), std::move(stillShown));
    };
}

}  // namespace korvane::cards
