// The check-in screen's rules: status chip, result panel, and the screen's road from
// a scan to a dismissed verdict, on fake time, a fake sound output and fake check-ins.
#include "app/frame/views/app_icon.h"
#include "app/members/views/checkin_controller.h"

#include "support/async_test.h"
#include "support/fake_audio_player.h"
#include "support/fake_timer_service.h"
#include "support/published_service.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QCoroFuture>
#include <QPromise>
#include <QTemporaryDir>

namespace korvane::membersviews {
namespace {

using db::CheckinResult;
using members::CheckinOutcome;
using members::MemberDetail;
using members::MembershipState;
using members::MembershipStatus;

// Eight in the morning UTC falls on the given date in a gym whose zone is UTC, so
// `morningUtc(2025, 3, 5)` reads as 05/03/2025 with `englishUtc()`.
db::DateTime morningUtc(int y, int m, int d)
{
    return db::DateTime::fromQDateTime(QDateTime(QDate(y, m, d), QTime(8, 0), Qt::UTC));
}

// The arguments are taken as given: nothing here checks that the status agrees with the days left
// or the start. Passing `{}` for the phone means no phone at all, while `QString()` is a phone
// that is present but empty. Leaving the argument out gives a real number, so the phone prompt
// stays out of tests that are not about it.
MemberDetail memberOf(MembershipStatus status, std::optional<QString> phone = QStringLiteral("+963944123456"),
                      std::optional<qint64> daysLeft = {}, std::optional<db::DateTime> startsAt = {})
{
    MemberDetail d;
    d.member.id = QStringLiteral("m-1");
    d.member.membershipNumber = QStringLiteral("123");
    d.member.name = QStringLiteral("Rami Haddad");
    d.member.phone = phone;
    d.state.status = status;
    d.state.daysLeft = daysLeft;
    // A subscription is attached only when a start date is given, so the other members carry a
    // status without the row behind it.
    if (startsAt) {
        db::SubscriptionRow s;
        s.id = QStringLiteral("s-1");
        s.startsAt = *startsAt;
        d.state.subscription = s;
    }
    return d;
}

// The repeat flag and the override keep their defaults here; a test that needs them sets them on
// the returned outcome.
CheckinOutcome outcomeOf(CheckinResult r, std::optional<MemberDetail> m)
{
    CheckinOutcome o;
    o.result = r;
    o.member = std::move(m);
    return o;
}

// Zone and digits are fixed so that expected dates and numbers don't depend on the machine that
// runs the tests. The wording is chosen separately, by the `english` argument of the view
// functions: the Arabic cases below use this same context.
frame::GymContext englishUtc()
{
    return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
}

// ---- status chip ---------------------------------------------------------------------

TEST(MembersViewsStatusChip, TextIconAndColourByStatus)
{
    // `colorRole` and `borderRole` are separate columns because they can differ: the expired chip
    // pairs "danger" with "dangerStrong".
    struct Case {
        MembershipState state;
        bool english;
        QString text, colorRole, borderRole, icon;
    };
    // An upcoming state comes in two forms: with a subscription row the chip names the start date,
    // and without one it falls back to "Starting soon". The table holds both, so a missing row
    // must not be dereferenced.
    MembershipState upcomingWithStart;
    upcomingWithStart.status = MembershipStatus::upcoming;
    upcomingWithStart.subscription = db::SubscriptionRow{};
    upcomingWithStart.subscription->startsAt = morningUtc(2025, 3, 5);
    const QList<Case> cases{
        {{MembershipStatus::active, {}, 10}, true, "Active", "success", "success", "check-circle"},
        {{MembershipStatus::expiring, {}, 1}, true, "Expiring soon", "warning", "warning", "schedule"},
        {{MembershipStatus::expired, {}, {}}, true, "Expired", "danger", "dangerStrong", "error-circle"},
        {{MembershipStatus::frozen, {}, {}}, true, "Frozen", "info", "info", "snowflake"},
        {upcomingWithStart, true, "Starts 05/03/2025", "textSecondary", "textSecondary", "calendar-check"},
        {{MembershipStatus::upcoming, {}, {}},
         true,
         "Starting soon",
         "textSecondary",
         "textSecondary",
         "calendar-check"},
        {{MembershipStatus::none, {}, {}}, true, "No subscription", "neutral", "neutral", "minus"},
        {{MembershipStatus::none, {}, {}}, false, "بلا اشتراك", "neutral", "neutral", "minus"},
        {{MembershipStatus::expiring, {}, 1}, false, "ينتهي قريباً", "warning", "warning", "schedule"},
    };
    for (const Case& c : cases) {
        const StatusChipView v = statusChipView(c.state, englishUtc(), c.english);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.colorRole, c.colorRole) << c.text.toStdString();
        EXPECT_EQ(v.borderRole, c.borderRole) << c.text.toStdString();
        // Compared as std::string so that a failure prints readable names.
        EXPECT_EQ(v.icon.toStdString(), c.icon.toStdString()) << c.text.toStdString();
        // The comparison above would still pass if the table and the code shared the same misspelt
        // icon name; asking AppIcon catches that.
        EXPECT_TRUE(frame::AppIcon::known(v.icon)) << v.icon.toStdString();
    }
}

// The digits follow the gym's setting and the words follow the `english` flag. With eastern digits
// and `english` false, 5 March 2025 becomes ٠٥/٠٣/٢٠٢٥ after the Arabic words.
TEST(MembersViewsStatusChip, UpcomingStartUsesGymDigits)
{
    MembershipState s;
    s.status = MembershipStatus::upcoming;
    s.subscription = db::SubscriptionRow{};
    s.subscription->startsAt = morningUtc(2025, 3, 5);
    const frame::GymContext ctx(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC"));
    EXPECT_EQ(statusChipView(s, ctx, false).text, QStringLiteral("يبدأ في ٠٥/٠٣/٢٠٢٥"));
}

// ---- result panel --------------------------------------------------------------------

TEST(MembersViewsResultPanel, UnknownCodeShowsOnlyTheHintAndNext)
{
    // The three flags are, in order: English wording, desk actions permitted (false for the
    // check-in role), and phone prompt already hidden. The tests below flip each of them in turn.
    const ResultPanelView v = resultPanelView(members::noMatchOutcome(), englishUtc(), true, true, false);
    EXPECT_FALSE(v.hasMember);
    EXPECT_EQ(v.title, QStringLiteral("Member not found"));
    EXPECT_EQ(v.hint, QStringLiteral("Check the number, or search the members list."));
    EXPECT_TRUE(v.number.isEmpty());
    // With no member there is nobody to renew, let in, open or ask for a phone, so one true flag
    // among the four fails the line.
    EXPECT_FALSE(v.showRenew || v.showAllowException || v.showMemberPage || v.showPhonePrompt);
    EXPECT_TRUE(v.nextFilled);
}

TEST(MembersViewsResultPanel, VerdictsAndActions)
{
    // This member has no phone on purpose: the check on `showPhonePrompt` below would prove
    // nothing if a number were already there.
    const auto upcoming =
        outcomeOf(CheckinResult::upcoming, memberOf(MembershipStatus::upcoming, {}, {}, morningUtc(2025, 3, 1)));
    const ResultPanelView u = resultPanelView(upcoming, englishUtc(), true, true, false);
    // The panel writes the start as "Mar 1, 2025", unlike the status chip, which uses the
    // day/month/year form.
    EXPECT_EQ(u.title, QStringLiteral("Subscription not started yet — starts Mar 1, 2025"));
    EXPECT_TRUE(u.showAllowException);
    EXPECT_FALSE(u.nextFilled);
    EXPECT_FALSE(u.showPhonePrompt);  // upcoming never asks for the phone

    const auto expired = outcomeOf(CheckinResult::expired, memberOf(MembershipStatus::expired));
    const ResultPanelView e = resultPanelView(expired, englishUtc(), true, true, false);
    EXPECT_EQ(e.title, QStringLiteral("Subscription expired"));
    EXPECT_TRUE(e.showRenew && e.expiredTint && e.showMemberPage);
    EXPECT_EQ(e.number, QStringLiteral("No. \u2066123\u2069"));
    // The check-in role: neither renew nor the member page.
    const ResultPanelView byCheckinRole = resultPanelView(expired, englishUtc(), true, false, false);
    EXPECT_FALSE(byCheckinRole.showRenew || byCheckinRole.showMemberPage);

    // Frozen is a different case from expired: renewing is not offered and the expired tint stays
    // off, even for a role that may renew.
    const ResultPanelView f = resultPanelView(outcomeOf(CheckinResult::frozen, memberOf(MembershipStatus::frozen)),
                                              englishUtc(), true, true, false);
    EXPECT_FALSE(f.showRenew || f.expiredTint);

    // One outcome carries three independent extras: 0 days left gives "Ends today",
    // `alreadyCheckedIn` gives the repeat line, and an override of "upcoming" gives the exception
    // badge. None of them changes the title, which follows the allowed result although the status
    // is expiring.
    auto lastDay = outcomeOf(CheckinResult::allowed, memberOf(MembershipStatus::expiring, QStringLiteral("+1"), 0));
    lastDay.alreadyCheckedIn = true;
    lastDay.override = QStringLiteral("upcoming");
    const ResultPanelView a = resultPanelView(lastDay, englishUtc(), true, true, false);
    EXPECT_EQ(a.title, QStringLiteral("Welcome — entry allowed"));
    EXPECT_EQ(a.daysLeft, QStringLiteral("Ends today"));
    EXPECT_EQ(a.repeatLine, QStringLiteral("Already checked in today — not counted twice."));
    EXPECT_TRUE(a.exceptionBadge);
    EXPECT_EQ(resultPanelView(lastDay, englishUtc(), false, true, false).title, QStringLiteral("الدخول مسموح"));
}

TEST(MembersViewsResultPanel, PhonePromptOnlyForTheDeskAndUntilHidden)
{
    // An empty string counts as no phone, just as a missing value would.
    const auto noPhone = outcomeOf(CheckinResult::allowed, memberOf(MembershipStatus::active, QString()));
    EXPECT_TRUE(resultPanelView(noPhone, englishUtc(), true, true, false).showPhonePrompt);
    EXPECT_FALSE(resultPanelView(noPhone, englishUtc(), true, true, true).showPhonePrompt);
    const ResultPanelView byCheckinRole = resultPanelView(noPhone, englishUtc(), true, false, false);
    EXPECT_FALSE(byCheckinRole.showPhonePrompt);
    // Pending and shown are two different things: for the check-in role the phone is still
    // missing, so the flag stays true while the prompt itself is not displayed.
    EXPECT_TRUE(byCheckinRole.phonePromptPending);
}

// ---- the screen's road ---------------------------------------------------------------

using Plays = QList<std::pair<QUrl, double>>;

// A `CheckinController` wired to fakes through its ports. The ports hold pointers to the members
// above it and lambdas that capture `this`, so `screen` is declared last, which destroys it first,
// and a Desk must stay where it was built. Tests set `answer` or `gate`, drive the screen with
// `scan()` or its own methods, move time with `timers.advance()`, and then read the counters.
struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<frame::PreferencesStore> prefs;
    std::unique_ptr<BoolPreference> readerMode, expiredSound;
    test::FakeTimerService timers;
    // The audio plug-in, as the host registers it.
    test::PublishedService<test::FakeAudioPlayer> audio{platform::kAudioPlayerService};
    // It is given no player. What it plays arrives in `audio`, which is published under the audio
    // service's name, so unregistering that name is enough to silence it.
    CheckinSoundPlayer sound;
    // Filled as a check-in starts, before any wait on the gate, so its size counts the check-ins
    // begun, not those finished.
    QList<std::pair<QString, db::CheckinMethod>> calls;
    // Must be set before a check-in that does not wait on `gate`, because calling an empty
    // std::function throws.
    std::function<CheckinOutcome(const QString&)> answer;
    std::shared_ptr<QPromise<CheckinOutcome>> gate;  // set: the next check-in waits on it
    bool checkinRole = false;
    int successes = 0, refusals = 0;
    QString message;
    QList<members::MemberListItem> roster;  // what the name search loads
    // The screen searches this state and does not see `roster`; a test has to hand the roster over
    // with `setData()` first.
    members::MembersListState members;
    CheckinController screen;

    Desk() { open(); }
    void open()
    {
        prefs = std::make_unique<frame::PreferencesStore>(dir.filePath(QStringLiteral("prefs.ini")));
        // The store starts from an empty temporary folder, so both preferences begin at the `true`
        // given here.
        readerMode = std::make_unique<BoolPreference>(*prefs, QStringLiteral("checkin.reader_mode"), true);
        expiredSound = std::make_unique<BoolPreference>(*prefs, QStringLiteral("checkin.expired_sound"), true);
        CheckinPorts p;
        // The parameters are taken by value because a coroutine keeps its own copies of them
        // across a suspension. The captured `this` lives in the lambda object instead, so the
        // stored port has to outlive a check-in that is still waiting.
        p.checkIn = [this](QString code, db::CheckinMethod method) -> QCoro::Task<CheckinOutcome> {
            calls.append({code, method});
            if (gate) {
                QFuture<CheckinOutcome> f = gate->future();
                co_return co_await f;
            }
            // If `answer` throws, the exception travels through the task to the controller
            // awaiting it, which is how a failed write is played.
            co_return answer(code);
        };
        // Stands in for the write behind "allow exception": it changes the result and sets the
        // override that the badge depends on, and leaves no entry in `calls`.
        p.allowUpcoming = [](CheckinOutcome o) -> QCoro::Task<CheckinOutcome> {
            o.result = CheckinResult::allowed;
            o.override = QStringLiteral("upcoming");
            co_return o;
        };
        p.timers = &timers;
        p.readerMode = readerMode.get();
        p.expiredSound = expiredSound.get();
        p.sound = &sound;
        p.gymContext = [] { return englishUtc(); };
        p.language = [] { return QStringLiteral("en"); };
        // Asked through a lambda rather than copied, so a test can switch `checkinRole` after the
        // screen has its ports.
        p.notCheckinRole = [this] { return !checkinRole; };
        p.showMessage = [this](const QString& m) { message = m; };
        p.success = [this] { ++successes; };
        p.refusal = [this] { ++refusals; };
        p.membersList = [this] { return &members; };
        screen.setPorts(std::move(p));
    }
    // Follows the reader's order: the text reaches the field first, then Enter submits it. Running
    // the event loop lets a check-in that answers at once finish before this returns, so tests can
    // look at the outcome directly; with `gate` set the screen is still busy afterwards.
    void scan(const QString& text)
    {
        screen.readerEdited(text);
        screen.readerEnter();
        QCoreApplication::processEvents();
    }
};

TEST(MembersViewsCheckinScreen, ReaderScanAllowedClosesAfterFourSeconds)
{
    Desk desk;
    desk.answer = [](const QString&) { return outcomeOf(CheckinResult::allowed, memberOf(MembershipStatus::active)); };
    EXPECT_TRUE(desk.screen.readerModeActive());  // a fresh installation reads with the reader
    desk.scan(QStringLiteral("m-1"));
    ASSERT_EQ(desk.calls.size(), 1);
    EXPECT_EQ(desk.calls[0].first, QStringLiteral("m-1"));
    // The way in decides the recorded method: the reader gives `qr`, while a typed number gives
    // `manual`.
    EXPECT_EQ(desk.calls[0].second, db::CheckinMethod::qr);
    EXPECT_TRUE(desk.screen.readerText().isEmpty());
    ASSERT_TRUE(desk.screen.hasOutcome());
    EXPECT_EQ(desk.successes, 1);
    EXPECT_TRUE(desk.audio->plays.isEmpty());
    // Checks both sides of the limit: at 3999 ms the panel is still open, and one more millisecond
    // makes 4000 and closes it.
    desk.timers.advance(3999);
    EXPECT_TRUE(desk.screen.hasOutcome());
    desk.timers.advance(1);
    EXPECT_FALSE(desk.screen.hasOutcome());
}

TEST(MembersViewsCheckinScreen, RefusalsSoundAndCloseAfterSixSecondsInReaderMode)
{
    Desk desk;
    desk.answer = [](const QString&) { return outcomeOf(CheckinResult::expired, memberOf(MembershipStatus::expired)); };
    desk.scan(QStringLiteral("m-1"));
    EXPECT_EQ(desk.refusals, 1);
    EXPECT_EQ(desk.audio->plays, (Plays{{QUrl("qrc:/assets/sounds/checkin_expired.wav"), 0.6}}));
    // A refusal stays two seconds longer than a welcome: open at 5999 ms, closed at 6000.
    desk.timers.advance(5999);
    EXPECT_TRUE(desk.screen.hasOutcome());
    desk.timers.advance(1);
    EXPECT_FALSE(desk.screen.hasOutcome());

    // Unknown cards sound too; with the preference off a refusal is silent but felt.
    desk.answer = [](const QString&) { return members::noMatchOutcome(); };
    desk.scan(QStringLiteral("zzz"));
    EXPECT_EQ(desk.audio->plays.size(), 2);
    desk.screen.dismissResult();
    // Awaited so that the new value is in place before the next scan reads it.
    test::await(desk.expiredSound->set(false));
    desk.scan(QStringLiteral("zzz"));
    EXPECT_EQ(desk.audio->plays.size(), 2);
    // Three refused scans give three refusal signals but two sounds, since the last one ran with
    // the sound preference off.
    EXPECT_EQ(desk.refusals, 3);
}

TEST(MembersViewsCheckinScreen, RefusalSoundPlaysOnceThroughTheAudioPluginWhenOn)
{
    struct Case {
        const char* name;
        CheckinResult result;
        MembershipStatus status;
        bool soundOn;
        int plays;
    };
    const Case cases[] = {
        {"refused, sound on", CheckinResult::expired, MembershipStatus::expired, true, 1},
        {"refused, sound off", CheckinResult::expired, MembershipStatus::expired, false, 0},
        {"let in, sound on", CheckinResult::allowed, MembershipStatus::active, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Desk for each case starts with no plays and a new preferences file, so the
        // expected count belongs to this scan alone.
        Desk desk;
        test::await(desk.expiredSound->set(c.soundOn));
        desk.answer = [&c](const QString&) { return outcomeOf(c.result, memberOf(c.status)); };
        desk.scan(QStringLiteral("m-1"));
        ASSERT_TRUE(desk.screen.hasOutcome());
        EXPECT_EQ(desk.audio->plays.size(), c.plays);
        for (const auto& [source, volume] : desk.audio->plays) {
            EXPECT_EQ(source, expiredSoundUrl());
            EXPECT_EQ(volume, kExpiredSoundVolume);
        }
    }

    // A host without an audio plug-in: the refusal is silent but still felt.
    Desk silent;
    // This has to come after `silent` is built, because building it publishes the fake player
    // under this very name.
    platform::unregisterService(platform::kAudioPlayerService);
    silent.answer = [](const QString&) {
        return outcomeOf(CheckinResult::expired, memberOf(MembershipStatus::expired));
    };
    silent.scan(QStringLiteral("m-1"));
    EXPECT_EQ(silent.refusals, 1);
    EXPECT_TRUE(silent.screen.hasOutcome());
}

TEST(MembersViewsCheckinScreen, TouchKeepsThePanelAndNewScanReplacesIt)
{
    Desk desk;
    // The scanned code becomes the member's id, so the outcome shows which of the two scans it
    // came from.
    desk.answer = [](const QString& code) {
        auto m = memberOf(MembershipStatus::expired);
        m.member.id = code;
        return outcomeOf(CheckinResult::expired, m);
    };
    desk.scan(QStringLiteral("a"));
    // Pressing the panel stops the automatic close: a minute is ten times the 6 seconds a refusal
    // would otherwise get. It does not block the next scan.
    desk.screen.panelPressed();
    desk.timers.advance(60000);
    ASSERT_TRUE(desk.screen.hasOutcome());
    desk.scan(QStringLiteral("b"));
    ASSERT_TRUE(desk.screen.hasOutcome());
    EXPECT_EQ(desk.screen.outcome()->member->member.id, QStringLiteral("b"));
}

TEST(MembersViewsCheckinScreen, ScanDuringCheckinIsDropped)
{
    Desk desk;
    // A promise that is started but not finished keeps the first check-in suspended, so `answer`
    // is not needed in this test.
    desk.gate = std::make_shared<QPromise<CheckinOutcome>>();
    desk.gate->start();
    desk.scan(QStringLiteral("first"));
    EXPECT_TRUE(desk.screen.busy());
    desk.scan(QStringLiteral("second"));
    EXPECT_EQ(desk.calls.size(), 1);
    desk.gate->addResult(outcomeOf(CheckinResult::allowed, memberOf(MembershipStatus::active)));
    desk.gate->finish();
    // The waiting coroutine resumes through the event loop, so the outcome is not there as soon as
    // `finish()` returns.
    ASSERT_TRUE(test::spinUntil([&] { return desk.screen.hasOutcome(); }, 2000));
    EXPECT_FALSE(desk.screen.busy());
    // Still one call after the first check-in has ended: the second scan was dropped, not queued
    // for later.
    EXPECT_EQ(desk.calls.size(), 1);
}

TEST(MembersViewsCheckinScreen, FailedWriteClearsBusyAndNextScanWorks)
{
    Desk desk;
    bool fail = true;
    // `fail` is captured by reference, so clearing it below turns the same answer into a success.
    desk.answer = [&](const QString&) -> CheckinOutcome {
        if (fail) throw std::runtime_error("disk I/O error");
        return outcomeOf(CheckinResult::allowed, memberOf(MembershipStatus::active));
    };
    desk.scan(QStringLiteral("m-1"));
    // If busy stayed set after the exception, later scans would be dropped like those made during
    // a check-in, and the desk would be stuck.
    EXPECT_FALSE(desk.screen.busy());
    EXPECT_FALSE(desk.screen.hasOutcome());
    EXPECT_EQ(desk.screen.errorText(), QStringLiteral("Couldn't save on this phone. Try again."));
    EXPECT_EQ(desk.message, desk.screen.errorText());
    fail = false;
    desk.scan(QStringLiteral("m-1"));
    EXPECT_TRUE(desk.screen.hasOutcome());
    EXPECT_TRUE(desk.screen.errorText().isEmpty());
}

TEST(MembersViewsCheckinScreen, TypedNumbersAndTheManualRoad)
{
    Desk desk;
    desk.answer = [](const QString&) { return outcomeOf(CheckinResult::expired, memberOf(MembershipStatus::expired)); };
    desk.screen.setMode(int(CheckinMode::number));
    EXPECT_FALSE(desk.screen.readerModeActive());
    // Trimming leaves nothing of a number made of spaces, so no check-in starts.
    desk.screen.submitNumber(QStringLiteral("   "));
    EXPECT_TRUE(desk.calls.isEmpty());
    // The spaces are trimmed and the Arabic-Indic digits become western ones before the port is
    // called: " ١٢٣ " arrives as "123".
    desk.screen.submitNumber(QStringLiteral(" ١٢٣ "));
    ASSERT_EQ(desk.calls.size(), 1);
    EXPECT_EQ(desk.calls[0].first, QStringLiteral("123"));
    EXPECT_EQ(desk.calls[0].second, db::CheckinMethod::manual);
    // Without the reader a refusal waits for "Next".
    desk.timers.advance(60000);
    EXPECT_TRUE(desk.screen.hasOutcome());
    desk.screen.dismissResult();

    // An allowed member without phone waits for the prompt; "Later" starts the 4 s.
    desk.answer = [](const QString&) {
        return outcomeOf(CheckinResult::allowed, memberOf(MembershipStatus::active, QString()));
    };
    desk.screen.submitNumber(QStringLiteral("123"));
    desk.screen.panelTapped();  // the prompt is pending: a tap does nothing
    desk.timers.advance(60000);
    ASSERT_TRUE(desk.screen.hasOutcome());
    // The four seconds count from here and not from the check-in: a minute has already passed with
    // the panel open, and 4000 ms more closes it.
    desk.screen.phonePromptSkipped();
    EXPECT_FALSE(desk.screen.panel().value("showPhonePrompt").toBool());
    desk.timers.advance(4000);
    EXPECT_FALSE(desk.screen.hasOutcome());
}

// Reads the ids through the model's role, in row order, so comparing the lists also checks the
// order of the matches.
QStringList matchIds(CheckinController& screen)
{
    QStringList ids;
    const MemberMatchModel& m = screen.matchModel();
    for (int r = 0; r < m.rowCount(); ++r) ids << m.data(m.index(r), MemberMatchModel::MemberIdRole).toString();
    return ids;
}

// The name search's matches follow the typed text once the members are loaded, and a
// check-in from the list empties them.
TEST(MembersViewsCheckinScreen, NameSearchMatchesFollowTheQueryAndClearAfterACheckin)
{
    Desk desk;
    // Watches the model's signals for the whole test and aborts if a change breaks Qt's model
    // rules, such as rows removed without notice.
    QAbstractItemModelTester checks(&desk.screen.matchModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const char* name : {"Sara Ali", "Samir", "Rami"}) {
        db::MemberRow m;
        // The id is the first three letters in lower case: "sar", "sam" and "ram".
        m.id = QString::fromLatin1(name).left(3).toLower();
        m.name = QString::fromLatin1(name);
        m.membershipNumber = QStringLiteral("7");
        desk.roster.append(members::MemberListItem(m, {}));
    }
    desk.answer = [](const QString&) { return outcomeOf(CheckinResult::allowed, memberOf(MembershipStatus::active)); };
    desk.members.setData(desk.roster);
    desk.screen.setMode(int(CheckinMode::name));
    desk.screen.setNameQuery(QStringLiteral("sa"));
    ASSERT_TRUE(test::spinUntil([&] { return desk.screen.matchModel().rowCount() > 0; }));
    // The matches keep the roster's order; sorted by name, Samir would come before Sara Ali.
    EXPECT_EQ(matchIds(desk.screen), (QStringList{"sar", "sam"}));
    const MemberMatchModel& m = desk.screen.matchModel();
    EXPECT_EQ(m.data(m.index(0), MemberMatchModel::NameRole).toString(), QStringLiteral("Sara Ali"));
    EXPECT_TRUE(m.data(m.index(0), MemberMatchModel::NumberRole).toString().contains(QStringLiteral("7")));

    desk.screen.setNameQuery(QStringLiteral("sam"));
    // No waiting here: a list this short is searched within the call itself, unlike in the pool
    // test below, which lowers the limit to 0.
    EXPECT_EQ(matchIds(desk.screen), (QStringList{"sam"}));
    desk.screen.setNameQuery(QStringLiteral("zz"));
    EXPECT_TRUE(matchIds(desk.screen).isEmpty());
    EXPECT_FALSE(desk.screen.nameMessage().isEmpty());

    desk.screen.setNameQuery(QStringLiteral("ram"));
    EXPECT_EQ(matchIds(desk.screen), (QStringList{"ram"}));
    // Takes the member's id, not the membership number, which is "7" for all three members.
    desk.screen.submitMember(QStringLiteral("ram"));
    QCoreApplication::processEvents();
    ASSERT_EQ(desk.calls.size(), 1);
    EXPECT_EQ(desk.calls[0].first, QStringLiteral("ram"));
    EXPECT_TRUE(matchIds(desk.screen).isEmpty());
    EXPECT_TRUE(desk.screen.nameQuery().isEmpty());
}

// A long list is searched on the pool: the matches of the newest text arrive after the
// keystroke, and none reach a screen closed meanwhile.
TEST(MembersViewsCheckinScreen, NameSearchOnThePoolShowsTheNewestTextOnly)
{
    Desk desk;
    for (const char* name : {"Sara Ali", "Samir", "Rami"}) {
        db::MemberRow m;
        m.id = QString::fromLatin1(name).left(3).toLower();
        m.name = QString::fromLatin1(name);
        desk.roster.append(members::MemberListItem(m, {}));
    }
    desk.members.setData(desk.roster);
    // With a limit of 0 even three members are too many to search within the call, so the search
    // goes to the pool.
    desk.screen.setInlineSearchLimit(0);
    desk.screen.setMode(int(CheckinMode::name));
    // Three texts in quick succession start overlapping searches. "s" and "sa" would also match
    // Sara Ali, so a late result from either would show up as an extra row.
    for (const char* typed : {"s", "sa", "sam"}) desk.screen.setNameQuery(QString::fromLatin1(typed));
    EXPECT_TRUE(matchIds(desk.screen).isEmpty());
    EXPECT_TRUE(desk.screen.nameMessage().isEmpty());  // not "no match" before the search has ended
    ASSERT_TRUE(test::spinUntil([&] { return !desk.screen.searching(); }));
    EXPECT_EQ(matchIds(desk.screen), (QStringList{"sam"}));

    desk.screen.setNameQuery(QStringLiteral("ram"));
    desk.screen.screenClosed();
    // Waits for the search to end; otherwise the next check could pass merely because the result
    // for "ram" had not arrived yet. The old match "sam" remains, which shows that the late result
    // was discarded.
    ASSERT_TRUE(test::spinUntil([&] { return !desk.screen.searching(); }));
    EXPECT_EQ(matchIds(desk.screen), (QStringList{"sam"}));
}

TEST(MembersViewsCheckinScreen, AllowExceptionTurnsUpcomingIntoAllowed)
{
    Desk desk;
    desk.answer = [](const QString&) {
        // The member has a phone, so no prompt holds the panel open once the exception is allowed.
        return outcomeOf(CheckinResult::upcoming,
                         memberOf(MembershipStatus::upcoming, QStringLiteral("+1"), {}, morningUtc(2025, 3, 1)));
    };
    desk.scan(QStringLiteral("m-1"));
    test::await(desk.screen.allowException());
    ASSERT_TRUE(desk.screen.hasOutcome());
    EXPECT_EQ(desk.screen.outcome()->result, CheckinResult::allowed);
    EXPECT_TRUE(desk.screen.panel().value("exceptionBadge").toBool());
    // One success in total: the upcoming scan did not count as one, only the exception did.
    EXPECT_EQ(desk.successes, 1);
    desk.timers.advance(4000);
    EXPECT_FALSE(desk.screen.hasOutcome());
}

TEST(MembersViewsCheckinScreen, ReaderModeSurvivesARestartAndRoleHidesDeskActions)
{
    Desk desk;
    desk.screen.setReaderModeOn(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(desk.screen.readerModeActive());
    // A second store on the same file sees what was written to disk, not what the first one holds
    // in memory. The optional tells a stored `false` from a key that was never written.
    frame::PreferencesStore reopened(desk.dir.filePath(QStringLiteral("prefs.ini")));
    EXPECT_EQ(reopened.getBool(QStringLiteral("checkin.reader_mode")), std::optional<bool>(false));

    // Changed after the ports were set, so the panel below has to ask for the role again instead
    // of keeping the earlier answer.
    desk.checkinRole = true;
    desk.answer = [](const QString&) { return outcomeOf(CheckinResult::expired, memberOf(MembershipStatus::expired)); };
    desk.screen.submitNumber(QStringLiteral("123"));
    EXPECT_FALSE(desk.screen.notCheckinRole());
    const QVariantMap p = desk.screen.panel();
    EXPECT_FALSE(p.value("showRenew").toBool());
    EXPECT_FALSE(p.value("showMemberPage").toBool());
}

}  // namespace
}  // namespace korvane::membersviews
