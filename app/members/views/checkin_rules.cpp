#include "app/members/views/checkin_rules.h"

#include "app/frame/frame_providers.h"
#include "app/members/views/checkin_texts.h"
#include "platform/plugins/api/audio_player.h"
#include "platform/plugins/api/services.h"

namespace korvane::membersviews {

using db::CheckinResult;
using members::MembershipStatus;

QVariantMap StatusChipView::toMap() const
{
    return {{"text", text}, {"icon", icon}, {"colorRole", colorRole}, {"borderRole", borderRole}};
}

StatusChipView statusChipView(const members::MembershipState& state, const frame::GymContext& ctx, bool english)
{
    StatusChipView v;
    switch (state.status) {
    case MembershipStatus::active:
        v = {texts::chipActive.pick(english), "check-circle", "success", ""};
        break;
    case MembershipStatus::expiring:
        v = {texts::chipExpiring.pick(english), "schedule", "warning", ""};
        break;
    case MembershipStatus::expired:
        v = {texts::chipExpired.pick(english), "error-circle", "danger", "dangerStrong"};
        break;
    case MembershipStatus::frozen:
        v = {texts::chipFrozen.pick(english), "snowflake", "info", ""};
        break;
    case MembershipStatus::upcoming:
        v = {state.subscription ? texts::chipStartsPrefix.pick(english)
                                      + ctx.formatShortDate(state.subscription->startsAt.toQDateTime())
                                : texts::chipStartingSoon.pick(english),
             "calendar-check", "textSecondary", ""};
        break;
    case MembershipStatus::none:
        v = {texts::chipNone.pick(english), "minus", "neutral", ""};
        break;
    }
    if (v.borderRole.isEmpty()) v.borderRole = v.colorRole;
    return v;
}

QString checkinResultLabel(CheckinResult result, bool english)
{
    switch (result) {
    case CheckinResult::allowed:
        return texts::chipActive.pick(english);
    case CheckinResult::expired:
        return texts::chipExpired.pick(english);
    case CheckinResult::frozen:
        return texts::chipFrozen.pick(english);
    case CheckinResult::unknown:
        return texts::resultUnknown.pick(english);
    case CheckinResult::upcoming:
        return texts::chipStartingSoon.pick(english);
    }
    return {};
}

QString checkinResultColorRole(CheckinResult result)
{
    switch (result) {
    case CheckinResult::allowed:
        return QStringLiteral("success");
    case CheckinResult::expired:
        return QStringLiteral("danger");
    case CheckinResult::frozen:
        return QStringLiteral("info");
    case CheckinResult::unknown:
        return QStringLiteral("neutral");
    case CheckinResult::upcoming:
        return QStringLiteral("textSecondary");
    }
    return QStringLiteral("text");
}

QVariantMap ResultPanelView::toMap() const
{
    return {{"hasMember", hasMember},
            {"memberId", memberId},
            {"name", name},
            {"number", number},
            {"photoPath", photoPath},
            {"chip", chip.toMap()},
            {"daysLeft", daysLeft},
            {"title", title},
            {"titleRole", titleRole},
            {"exceptionBadge", exceptionBadge},
            {"hint", hint},
            {"repeatLine", repeatLine},
            {"phonePromptPending", phonePromptPending},
            {"showPhonePrompt", showPhonePrompt},
            {"showRenew", showRenew},
            {"showAllowException", showAllowException},
            {"showMemberPage", showMemberPage},
            {"nextFilled", nextFilled},
            {"expiredTint", expiredTint}};
}

ResultPanelView resultPanelView(const members::CheckinOutcome& outcome, const frame::GymContext& ctx, bool english,
                                bool deskActions, bool promptHidden)
{
    ResultPanelView v;
    const CheckinResult r = outcome.result;
    v.titleRole = checkinResultColorRole(r);
    if (outcome.member) {
        const db::MemberRow& m = outcome.member->member;
        v.hasMember = true;
        v.memberId = m.id;
        v.name = m.name;
        v.number = texts::numberPrefix.pick(english) + frame::bidiIsolate(ctx.localizeDigits(m.membershipNumber));
        v.photoPath = m.photoLocalPath.value_or(m.photoCachedPath.value_or(QString()));
        v.chip = statusChipView(outcome.member->state, ctx, english);
        if (outcome.member->state.daysLeft) {
            auto l10n = frame::lookupAppLocalizations(english ? QStringLiteral("en") : QStringLiteral("ar"));
            v.daysLeft = ctx.localizeDigits(l10n->daysLeft(*outcome.member->state.daysLeft));
        }
        const bool noPhone = !m.phone || m.phone->isEmpty();
        const bool phoneResult = r == CheckinResult::allowed || r == CheckinResult::expired;
        v.phonePromptPending = noPhone && phoneResult;
        v.showPhonePrompt = deskActions && !promptHidden && v.phonePromptPending;
        v.showRenew = r == CheckinResult::expired && deskActions;
        v.showAllowException = r == CheckinResult::upcoming;
        v.showMemberPage = deskActions;
    }
    switch (r) {
    case CheckinResult::allowed:
        v.title = texts::verdictAllowed.pick(english);
        break;
    case CheckinResult::expired:
        v.title = texts::verdictExpired.pick(english);
        break;
    case CheckinResult::frozen:
        v.title = texts::verdictFrozen.pick(english);
        break;
    case CheckinResult::unknown:
        v.title = texts::verdictUnknown.pick(english);
        break;
    case CheckinResult::upcoming: {
        const auto& sub = outcome.member ? outcome.member->state.subscription : std::nullopt;
        v.title =
            sub ? texts::verdictUpcomingPrefix.pick(english) + frame::formatGymDate(ctx, sub->startsAt.toQDateTime())
                : texts::chipStartingSoon.pick(english);
        break;
    }
    }
    v.exceptionBadge = outcome.override.has_value();
    if (r == CheckinResult::unknown) v.hint = texts::unknownHint.pick(english);
    if (outcome.alreadyCheckedIn) v.repeatLine = texts::alreadyCheckedIn.pick(english);
    v.nextFilled = !(r == CheckinResult::expired || r == CheckinResult::upcoming);
    v.expiredTint = r == CheckinResult::expired;
    return v;
}

BoolPreference::BoolPreference(frame::PreferencesStore& prefs, QString key, bool fallback)
    : StateNotifier(prefs.getBool(key).value_or(fallback)), prefs_(prefs), key_(std::move(key))
{
}

QCoro::Task<> BoolPreference::set(bool value)
{
    setState(value);
    co_await prefs_.setBool(key_, value);
}

const frame::Provider<BoolPreference> readerModeProvider{
    QStringLiteral("readerModeProvider"), [](frame::ProviderContainer& c) {
        // A desktop build defaults to the reader whatever the role.
        return std::make_unique<BoolPreference>(c.read(frame::sharedPreferencesProvider),
                                                QStringLiteral("checkin.reader_mode"), true);
    }};

const frame::Provider<BoolPreference> checkinExpiredSoundProvider{
    QStringLiteral("checkinExpiredSoundProvider"), [](frame::ProviderContainer& c) {
        return std::make_unique<BoolPreference>(c.read(frame::sharedPreferencesProvider),
                                                QStringLiteral("checkin.expired_sound"), true);
    }};

QUrl expiredSoundUrl()
{
    return QUrl(QStringLiteral("qrc:/assets/sounds/checkin_expired.wav"));
}

void CheckinSoundPlayer::playExpired()
{
    auto* player = platform::service<platform::AudioPlayer>(QString::fromLatin1(platform::kAudioPlayerService));
    if (!player) return;
    try {
        player->play(expiredSoundUrl(), kExpiredSoundVolume);
    } catch (...) {
        // No sound is better than a failed check-in.
    }
}

const frame::Provider<CheckinSoundPlayer> checkinSoundPlayerProvider{
    QStringLiteral("checkinSoundPlayerProvider"),
    [](frame::ProviderContainer&) { return std::make_unique<CheckinSoundPlayer>(); }};

void successFeedback() {}
void refusalFeedback() {}

}  // namespace korvane::membersviews
