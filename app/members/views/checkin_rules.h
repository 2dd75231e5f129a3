#pragma once
// What the check-in screen and its result panel show, decided here so the views only
// lay out: the status chip, the panel's content and actions, the two desk preferences
// and the refusal sound.
#include "app/frame/gym_context.h"
#include "app/frame/preferences_store.h"
#include "app/frame/provider.h"
#include "app/members/data/checkin_service.h"

#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace korvane::membersviews {

// Icons name the frame's icons. Colour roles name members of the theme's colours; "textSecondary" for upcoming.
struct StatusChipView {
    QString text;
    QString icon;
    QString colorRole;
    QString borderRole;
    QVariantMap toMap() const;
    bool operator==(const StatusChipView&) const = default;
};
StatusChipView statusChipView(const members::MembershipState& state, const frame::GymContext& ctx, bool english);

// The result label of today's visit list.
QString checkinResultLabel(db::CheckinResult result, bool english);
QString checkinResultColorRole(db::CheckinResult result);

struct ResultPanelView {
    bool hasMember = false;
    QString memberId, name, number, photoPath;
    StatusChipView chip;
    QString daysLeft;  // empty without daysLeft
    QString title, titleRole;
    bool exceptionBadge = false;
    QString hint;        // unknown codes only
    QString repeatLine;  // repeat answers only
    bool phonePromptPending = false;
    bool showPhonePrompt = false;
    bool showRenew = false;
    bool showAllowException = false;
    bool showMemberPage = false;
    bool nextFilled = true;
    bool expiredTint = false;
    QVariantMap toMap() const;
};
// `deskActions`: the renew and member-page actions are given (not the check-in role).
ResultPanelView resultPanelView(const members::CheckinOutcome& outcome, const frame::GymContext& ctx, bool english,
                                bool deskActions, bool promptHidden);

// A device preference held as a boolean; setting it shows at once, then writes.
class BoolPreference : public frame::StateNotifier<bool> {
public:
    BoolPreference(frame::PreferencesStore& prefs, QString key, bool fallback);
    QCoro::Task<> set(bool value);

private:
    frame::PreferencesStore& prefs_;
    QString key_;
};
// "checkin.reader_mode": on unless stored off (this build is always a desktop).
extern const frame::Provider<BoolPreference> readerModeProvider;
// "checkin.expired_sound": on unless stored off.
extern const frame::Provider<BoolPreference> checkinExpiredSoundProvider;

inline constexpr qreal kExpiredSoundVolume = 0.6;
QUrl expiredSoundUrl();  // the asset "sounds/checkin_expired.wav"

// Plays the refusal sound through the host's audio plug-in.
class CheckinSoundPlayer {
public:
    // Never fails: without a plug-in, a device or the asset there is no sound.
    void playExpired();
};
extern const frame::Provider<CheckinSoundPlayer> checkinSoundPlayerProvider;

// Haptic feedback; a PC has none, so both calls end here.
void successFeedback();
void refusalFeedback();

}  // namespace korvane::membersviews
