#pragma once
// What the check-in screen's tests share: the desk's device (preferences, the reader-mode
// and refusal-sound flags, virtual timers, a silent player), the ports of an English desk
// in UTC on it, and a scan that lets the member in.
#include "app/members/views/checkin_controller.h"
#include "support/fake_timer_service.h"

#include <QTemporaryDir>

#include <optional>

namespace korvane::membersviews {

struct CheckinDevice {
    QTemporaryDir dir;
    frame::PreferencesStore prefs{dir.filePath(QStringLiteral("prefs.ini"))};
    BoolPreference readerMode;
    BoolPreference sound{prefs, QStringLiteral("checkin.expired_sound"), false};
    test::FakeTimerService timers;
    CheckinSoundPlayer player;  // silent: no audio plug-in is published

    explicit CheckinDevice(bool readerModeOn) : readerMode(prefs, QStringLiteral("checkin.reader_mode"), readerModeOn)
    {
    }

    // The check-in and the role are each test's own.
    CheckinPorts ports()
    {
        CheckinPorts p;
        p.timers = &timers;
        p.readerMode = &readerMode;
        p.expiredSound = &sound;
        p.sound = &player;
        p.gymContext = [] {
            return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
        };
        p.language = [] { return QStringLiteral("en"); };
        p.notCheckinRole = [] { return true; };
        return p;
    }
};

inline members::CheckinOutcome allowedOutcome(const QString& id, const QString& name,
                                              std::optional<QString> phone = std::nullopt)
{
    members::CheckinOutcome o;
    o.result = db::CheckinResult::allowed;
    o.member = members::MemberDetail{};
    o.member->member.id = id;
    o.member->member.name = name;
    o.member->member.phone = std::move(phone);
    o.member->state.status = members::MembershipStatus::active;
    return o;
}

}  // namespace korvane::membersviews
