/*
 * Supplies QML with the settings rows, the device preferences and the gym settings controls. A
 * controller gets its container through setApp() or setContainer(), which ties the shared
 * notifiers to changed() and then calls attached() for the subclass's own wiring. Getters largely
 * compute from the container on demand, so changed() is what makes QML read them again. Gym
 * settings are saved by coroutines that hold a flag while the request runs, refuse a second save
 * meanwhile, and check through a QPointer that the controller still lives before touching it
 * again.
 */
#include "app/settings/views/settings_list_views.h"

#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/frame/views/app_scope.h"
#include "app/members/views/checkin_rules.h"
#include "app/server/api_error.h"
#include "app/server/server_texts.h"
#include "app/server/session/session_providers.h"
#include "app/settings/data/gym_settings_patch.h"
#include "app/settings/data/settings_list.h"
#include "app/settings/views/settings_list_texts.h"
#include "app/sync/notifications/notifications.h"
#include "app/sync/notifications/push_messages.h"

#include <QGuiApplication>
#include <QLoggingCategory>

namespace korvane::settingsviews {

Q_LOGGING_CATEGORY(lcSettingsList, "korvane.settings.list")

namespace t = settings::texts;

// Sorts the failure by rethrowing it, so `error` must hold an exception; rethrowing a null pointer
// is undefined. A server refusal returns from its own catch block and is not logged, while the
// other two branches log and fall through to the generic text.
QString saveFailureText(const std::exception_ptr& error, bool english)
{
    const QString language = english ? QStringLiteral("en") : QStringLiteral("ar");
    try {
        std::rethrow_exception(error);
    } catch (const server::ApiException& e) {
        return server::errorMessageFor(e, language);
    } catch (const std::exception& e) {
        qCWarning(lcSettingsList) << "a settings save failed:" << e.what();
    } catch (...) {
        qCWarning(lcSettingsList) << "a settings save failed without a reason";
    }
    return server::texts::unexpectedError.pick(english);
}

// ---- What every settings view reads ------------------------------------------------------

SettingsViewBase::SettingsViewBase(QObject* parent) : QObject(parent) {}

// The early return keeps a repeated assignment of the same app from connecting the notifiers again
// and rerunning attached().
void SettingsViewBase::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    setContainer(frame::AppScope::containerFor(app));
}

void SettingsViewBase::setContainer(frame::ProviderContainer* c)
{
    // c_ has to be set before attached(), because the overrides read their providers through it
    // without a null check.
    c_ = c;
    if (c_) {
        // The session decides role and gym, the locale decides the texts, and the gym context
        // decides how digits are written. Forwarding them to the one changed() signal refreshes
        // whatever a getter derived from them.
        for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&c_->read(frame::sessionProvider),
                                                                          &c_->read(frame::localeProvider),
                                                                          &c_->read(frame::gymContextProvider)}) {
            connect(n, &frame::Notifier::changed, this, &SettingsViewBase::changed);
        }
        // Runs before the final changed(), so a subclass has its own connections and first state
        // ready when QML reads the properties.
        attached();
    }
    emit changed();
}

// False without a container, so texts fall back to Arabic until one is attached.
bool SettingsViewBase::english() const
{
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

// Returns a copy of the gym, so callers work on a snapshot that a later session change does not
// alter. The checked cast leaves the result empty when the provider holds some other kind of
// notifier.
std::optional<server::Gym> SettingsViewBase::sessionGym() const
{
    if (!c_) return std::nullopt;
    auto* controller = dynamic_cast<session::SessionController*>(&c_->read(frame::sessionProvider));
    if (!controller || !controller->session()) return std::nullopt;
    return controller->session()->gym;
}

// Reads the role from the provider's current() and needs no cast to SessionController. The role
// can therefore be known while sessionGym() is empty, and callers test the two separately.
std::optional<frame::UserRole> SettingsViewBase::role() const
{
    if (!c_) return std::nullopt;
    const auto s = c_->read(frame::sessionProvider).current();
    if (!s) return std::nullopt;
    return s->role;
}

void SettingsViewBase::showSnack(const QString& text) const
{
    if (c_) c_->read(frame::messengerKeyProvider).show(text);
}

// Callers must have checked that c_ is set and that `flag` is false, since neither is tested here.
// `flag` refers to a member of this controller, so it may be written after the await only once
// `self` is confirmed. `patch` is taken by value to keep the callable alive in the coroutine frame
// while the request is suspended.
QCoro::Task<> SettingsViewBase::savePatch(bool& flag,
                                          std::function<QCoro::Task<server::Gym>(settings::GymSettingsPatches&)> patch)
{
    QPointer<SettingsViewBase> self(this);
    settings::GymSettingsPatches& patches = c_->read(settings::gymSettingsPatchesProvider);
    // Set before the first suspension, so a second tap handled while the request runs already
    // finds the control busy.
    flag = true;
    emit changed();
    std::exception_ptr error;
    try {
        // The gym that comes back is not used here. The controls read their values from the
        // providers, so what they show after the save depends on those.
        co_await patch(patches);
    } catch (...) {
        // The exception is only stored here and handled after the `self` check, because building
        // the text and showing it both use this object.
        error = std::current_exception();
    }
    if (!self) co_return;
    flag = false;
    // english() is read after the await, so a language change made during the save decides the
    // wording.
    if (error) showSnack(saveFailureText(error, english()));
    emit changed();
}

// ---- The list ----------------------------------------------------------------------------

namespace {

// These names are what QML receives as a row's `kind`, so renaming one means changing the views
// that compare it. The switch has no default, which lets a compiler that checks enum switches
// point out a kind added without a name.
QString rowKindName(settings::SettingsRowKind kind)
{
    using K = settings::SettingsRowKind;
    switch (kind) {
    case K::header:
        return QStringLiteral("header");
    case K::section:
        return QStringLiteral("section");
    case K::page:
        return QStringLiteral("page");
    case K::dataExport:
        return QStringLiteral("dataExport");
    case K::whatsapp:
        return QStringLiteral("whatsapp");
    case K::priceOverride:
        return QStringLiteral("priceOverride");
    case K::theme:
        return QStringLiteral("theme");
    case K::language:
        return QStringLiteral("language");
    case K::digits:
        return QStringLiteral("digits");
    case K::expiredSound:
        return QStringLiteral("expiredSound");
    case K::signOut:
        return QStringLiteral("signOut");
    case K::note:
        return QStringLiteral("note");
    }
    // Reached only by a value outside the enumerators; the row then has an empty kind.
    return {};
}

// One entry of a choice control: `value` is what goes back to the choose method, `label` is what
// the user reads.
QVariantMap option(const QString& value, const QString& label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

}  // namespace

// Adds the sources that only this list shows: the unread count behind a subtitle, the theme and
// the check-in sound.
void SettingsListController::attached()
{
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
             &c_->read(sync::unreadBadgeCountProvider), &c_->read(frame::themeModeProvider),
             &c_->read(membersviews::checkinExpiredSoundProvider)}) {
        connect(n, &frame::Notifier::changed, this, &SettingsViewBase::changed);
    }
    // The rows hang on changed() itself, so any source that raises it also recomputes them. The
    // direct call below fills them at once, and the changed() that setContainer() emits afterwards
    // finds them equal and stops there.
    connect(this, &SettingsViewBase::changed, this, &SettingsListController::updateRows);
    updateRows();
}

// Compares the whole list by value before replacing it. Switching the theme, for example, raises
// changed() but leaves the row maps equal, so rowsChanged() stays silent and the view keeps its
// layout.
void SettingsListController::updateRows()
{
    QVariantList next = computeRows();
    if (next == rows_) return;
    rows_ = std::move(next);
    emit rowsChanged();
}

QVariantList SettingsListController::computeRows() const
{
    // Detaching the container empties the list through this branch.
    if (!c_) return {};
    const bool en = english();
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    const std::optional<server::Gym> gym = sessionGym();
    QVariantList out;
    // This holds only the row numbers for the role. The order on screen comes from the table in
    // the loop below, not from this list.
    const QList<int> shown = settings::settingsRowsFor(role());
    for (const settings::SettingsRowSpec& row : settings::settingsRowTable()) {
        if (!shown.contains(row.number)) continue;
        QString subtitle;
        // Tested by kind, ahead of the tests by number, so an export row gets this subtitle
        // whatever its number is. The numbers 3, 7 and 12 below are tied to settingsRowTable() and
        // must follow it if its rows are renumbered.
        if (row.kind == settings::SettingsRowKind::dataExport) {
            subtitle = t::exportAllDataSubtitle.pick(en);
        } else if (row.number == 3 && gym) {
            subtitle = gym->name;
        } else if (row.number == 7) {
            // Without a session gym the summary uses the reminder days of a default-constructed
            // GymSettings, so the row still has a subtitle.
            const QList<qint64> days =
                gym ? gym->settings.reminderDaysBefore : server::GymSettings{}.reminderDaysBefore;
            subtitle = settings::reminderDaysSummary(days, ctx, en);
        } else if (row.number == 12) {
            // The helper may return nothing for a count, and the row then carries an empty
            // subtitle.
            subtitle = settings::unreadNotificationsSubtitle(c_->read(sync::unreadBadgeCountProvider).value(), ctx, en)
                           .value_or(QString());
        }
        // The map keys are the contract with the QML delegate. `number`, `route` and `key` come
        // straight from the table; title and subtitle are already in the chosen language.
        out << QVariantMap{{QStringLiteral("number"), row.number},
                           {QStringLiteral("kind"), rowKindName(row.kind)},
                           {QStringLiteral("title"), row.title.pick(en)},
                           {QStringLiteral("subtitle"), subtitle},
                           {QStringLiteral("icon"), QString::fromLatin1(row.icon)},
                           {QStringLiteral("route"), QString::fromLatin1(row.route)},
                           {QStringLiteral("key"), QString::fromLatin1(row.key)}};
    }
    return out;
}

// Empty without a container, a SessionController or a session, so the header can bind to it while
// signed out.
QString SettingsListController::headerName() const
{
    if (!c_) return {};
    auto* controller = dynamic_cast<session::SessionController*>(&c_->read(frame::sessionProvider));
    return controller && controller->session() ? controller->session()->user.name : QString();
}

// Joins gym name and role label with a dot, or gives the label alone when there is no gym or its
// name is empty, so no separator is left dangling. Without a role the line is empty.
QString SettingsListController::headerLine() const
{
    const auto r = role();
    if (!r) return {};
    const std::optional<server::Gym> gym = sessionGym();
    const QString label = settings::roleLabel(*r, english());
    // The name kept whole in its own direction: a Latin name must not turn an Arabic line.
    return gym && !gym->name.isEmpty() ? frame::bidiIsolate(gym->name) + QStringLiteral(" · ") + label : label;
}

// Answers "dark" before a container is attached, so the control has a valid option selected from
// the start.
QString SettingsListController::themeMode() const
{
    return c_ ? frame::themeModeName(c_->read(frame::themeModeProvider).state()) : QStringLiteral("dark");
}

QString SettingsListController::language() const
{
    return english() ? QStringLiteral("en") : QStringLiteral("ar");
}

// True without a container: the sound counts as on until the stored preference can be read.
bool SettingsListController::expiredSound() const
{
    return !c_ || c_->read(membersviews::checkinExpiredSoundProvider).state();
}

// The values have to match what themeModeName() returns, because themeMode() reports that name and
// chooseTheme() compares against it.
QVariantList SettingsListController::themeOptions() const
{
    const bool en = english();
    return {option(QStringLiteral("dark"), t::themeDark.pick(en)),
            option(QStringLiteral("light"), t::themeLight.pick(en)),
            option(QStringLiteral("system"), t::themeSystem.pick(en))};
}

QVariantList SettingsListController::languageOptions() const
{
    // The same two labels in either language.
    return {option(QStringLiteral("ar"), QStringLiteral("العربية")),
            option(QStringLiteral("en"), QStringLiteral("English"))};
}

QVariantMap SettingsListController::texts() const
{
    const bool en = english();
    return {{QStringLiteral("title"), t::title.pick(en)},
            {QStringLiteral("expiredSoundSubtitle"), t::expiredSoundSubtitle.pick(en)}};
}

// Finds the mode by comparing names, so a string that matches none of the three changes nothing.
void SettingsListController::chooseTheme(const QString& mode)
{
    if (!c_) return;
    for (const frame::ThemeMode m : {frame::ThemeMode::dark, frame::ThemeMode::light, frame::ThemeMode::system}) {
        if (frame::themeModeName(m) == mode) {
            // The result is kept only to be discarded on purpose. The page follows the provider's
            // changed signal, not the outcome of storing.
            auto stored = c_->read(frame::themeModeProvider).set(m);
            Q_UNUSED(stored);
        }
    }
}

// Codes other than the two offered by languageOptions() are dropped before they reach the locale
// provider.
void SettingsListController::chooseLanguage(const QString& code)
{
    if (!c_ || (code != QLatin1String("ar") && code != QLatin1String("en"))) return;
    auto stored = c_->read(frame::localeProvider).setLocale(code, true);
    Q_UNUSED(stored);
}

void SettingsListController::setExpiredSound(bool on)
{
    if (!c_) return;
    auto stored = c_->read(membersviews::checkinExpiredSoundProvider).set(on);
    Q_UNUSED(stored);
}

// ---- Digits ------------------------------------------------------------------------------

void DigitStyleController::attached()
{
    // The style comes from its own provider, which the base class does not follow.
    connect(&c_->read(frame::digitStyleProvider), &frame::Notifier::changed, this, &SettingsViewBase::changed);
}

// Reads the digit style provider, not the gym in the session, and answers "western" without a
// container.
QString DigitStyleController::style() const
{
    return c_ ? frame::digitSettingText(c_->read(frame::digitStyleProvider).state()) : QStringLiteral("western");
}

// Comparing the optional role with owner is false when there is no role, so a signed-out page is
// read-only. The control also locks while a save runs.
bool DigitStyleController::editable() const
{
    return role() == frame::UserRole::owner && !busy_;
}

// The labels show the digits themselves and need no translation, which is why the property can be
// constant.
QVariantList DigitStyleController::options() const
{
    return {option(QStringLiteral("western"), QStringLiteral("123")),
            option(QStringLiteral("eastern"), QStringLiteral("١٢٣"))};
}

QString DigitStyleController::title() const
{
    return t::digits.pick(english());
}

QString DigitStyleController::note() const
{
    return role() == frame::UserRole::owner ? QString() : t::digitsOwnerNote.pick(english());
}

// Three things end this without a request: a control that is not editable, the style already in
// use, and a string that digitsFromWire() does not know. Choosing "western" while western is
// shown, for instance, sends nothing.
void DigitStyleController::choose(const QString& style)
{
    if (!editable() || style == this->style()) return;
    const auto digits = server::digitsFromWire(style);
    if (!digits) return;
    // A QCoro coroutine starts at once and goes on after its Task object is destroyed, so dropping
    // `running` does not cancel the save.
    auto running = save(*digits);
    Q_UNUSED(running);
}

// Repeats the busy check because it is public and can be called without choose(). The role is
// checked only in choose().
QCoro::Task<> DigitStyleController::save(server::Digits digits)
{
    if (!c_ || busy_) co_return;
    co_await savePatch(busy_, [digits](settings::GymSettingsPatches& p) { return p.updateDigitStyle(digits); });
}

// ---- Price override ----------------------------------------------------------------------

bool PriceOverrideController::value() const
{
    const std::optional<server::Gym> gym = sessionGym();
    return gym && gym->settings.staffCanOverridePrice;
}

QString PriceOverrideController::title() const
{
    return t::priceOverride.pick(english());
}

QString PriceOverrideController::subtitle() const
{
    return t::priceOverrideSubtitle.pick(english());
}

// Returns as soon as the save first suspends; the outcome reaches the page through busy, value and
// the snack.
void PriceOverrideController::toggle(bool on)
{
    auto running = save(on);
    Q_UNUSED(running);
}

QCoro::Task<> PriceOverrideController::save(bool on)
{
    if (!c_ || busy_) co_return;
    // Afterwards the switch shows the session's value again, the old one after a failure.
    co_await savePatch(busy_, [on](settings::GymSettingsPatches& p) { return p.updateStaffCanOverridePrice(on); });
}

// ---- Reminders ---------------------------------------------------------------------------

void RemindersController::attached()
{
    // Copies the gym's days once, from the first session that has a gym. After that chosen_ is set
    // and later session changes are ignored, so a refresh cannot wipe out days the user has tapped
    // but not saved.
    const auto take = [this] {
        if (chosen_) return;
        if (const std::optional<server::Gym> gym = sessionGym()) {
            chosen_ = gym->settings.reminderDaysBefore;
            emit changed();
        }
    };
    connect(&c_->read(frame::sessionProvider), &frame::Notifier::changed, this, take);
    // Tries at once for a session that is already there; otherwise the connection above fills the
    // days when one arrives, and ready() stays false until then.
    take();
}

// Builds one chip for every day from the first to the last reminder day, both included. Chips that
// may not be tapped, and all chips during a save, are sent as disabled.
QVariantList RemindersController::chips() const
{
    if (!c_ || !chosen_) return {};
    const bool en = english();
    const frame::GymContext ctx = c_->read(frame::gymContextProvider).value();
    QVariantList out;
    for (qint64 day = settings::kFirstReminderDay; day <= settings::kLastReminderDay; ++day) {
        out << QVariantMap{{QStringLiteral("day"), day},
                           {QStringLiteral("label"), ctx.localizeDigits(settings::reminderDayText(day, en))},
                           {QStringLiteral("selected"), chosen_->contains(day)},
                           {QStringLiteral("enabled"), !saving_ && settings::reminderDayTappable(*chosen_, day)}};
    }
    return out;
}

// With no day chosen the hint becomes the warning text, otherwise the normal hint with its digits
// in the gym's style.
QString RemindersController::hint() const
{
    if (!c_) return {};
    const bool en = english();
    if (hintWarns()) return t::noReminders.pick(en);
    return c_->read(frame::gymContextProvider).value().localizeDigits(t::remindersHint.pick(en));
}

// chosen() gives an empty list while chosen_ is unset, so this is also true before the days have
// loaded.
bool RemindersController::hintWarns() const
{
    return chosen().isEmpty();
}

QVariantMap RemindersController::texts() const
{
    const bool en = english();
    return {{QStringLiteral("title"), t::reminders.pick(en)},
            {QStringLiteral("intro"), t::remindersIntro.pick(en)},
            {QStringLiteral("save"), t::save.pick(en)}};
}

// Applies the same tappable rule as chips(), so a tap that arrives after the chip was disabled has
// no effect.
void RemindersController::toggle(int day)
{
    if (!chosen_ || saving_ || !settings::reminderDayTappable(*chosen_, day)) return;
    if (day < settings::kFirstReminderDay || day > settings::kLastReminderDay) return;
    if (chosen_->contains(day)) {
        // Removes every copy of the day, so a list that came with duplicates is still cleared by
        // one tap.
        chosen_->removeAll(day);
    } else {
        // Appended at the end without sorting: tapping 1 with 3 and 7 chosen gives 3, 7, 1. The
        // chips only ask whether a day is contained, so the order does not affect them.
        chosen_->append(day);
    }
    emit changed();
}

void RemindersController::submit()
{
    auto running = save();
    Q_UNUSED(running);
}

// Does not go through savePatch(), because a failure has to stay on the page in error_ and a
// success has to end in done().
QCoro::Task<> RemindersController::save()
{
    if (!c_ || !chosen_ || saving_) co_return;
    QPointer<RemindersController> self(this);
    settings::GymSettingsPatches& patches = c_->read(settings::gymSettingsPatchesProvider);
    // The language is fixed before the await, so both outcomes are worded in the language in use
    // at submission.
    const bool en = english();
    saving_ = true;
    // Clears the message of an earlier attempt, so an old error is not shown beside a running
    // save.
    error_.clear();
    emit changed();
    std::exception_ptr error;
    try {
        // toggle() refuses while saving_ is set, so the chosen days cannot change during the
        // request.
        co_await patches.updateReminderDays(*chosen_);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    saving_ = false;
    if (error) {
        // The chosen days are left as they are, so the user can submit the same selection again.
        error_ = saveFailureText(error, en);
        emit changed();
        co_return;
    }
    emit changed();
    showSnack(t::saved.pick(en));
    emit done();
}

// ---- Notification categories -------------------------------------------------------------

namespace {

// Describes one switch. `member` points at the bool in NotificationSettings, which lets a single
// loop read and write the categories without a branch for each.
struct ToggleSpec {
    const char* field;
    frame::AppText title;
    frame::AppText subtitle;
    const char* key;
    const char* icon;
    bool server::NotificationSettings::*member;
};

// Empty in both languages, so pick() gives an empty subtitle whichever is chosen.
constexpr frame::AppText kNoSubtitle{"", ""};
// Both toggles() and setToggle() run over this table, so a new category needs one row here and its
// bool in NotificationSettings. The order here is the order sent to the page, and the plain
// strings are read as Latin-1.
const ToggleSpec kToggles[] = {
    {"expiring", t::pushExpiring, kNoSubtitle, "push-expiring", "event-busy", &server::NotificationSettings::expiring},
    {"whatsapp", t::pushWhatsApp, kNoSubtitle, "push-whatsapp", "whatsapp", &server::NotificationSettings::whatsapp},
    {"money_alerts", t::pushMoneyAlerts, kNoSubtitle, "push-money-alerts", "price-change",
     &server::NotificationSettings::moneyAlerts},
    {"sync", t::pushSync, kNoSubtitle, "push-sync", "sync", &server::NotificationSettings::sync},
    {"payments", t::pushPayments, t::pushPaymentsSubtitle, "push-payments", "payments",
     &server::NotificationSettings::payments},
};

}  // namespace

void NotificationPreferencesController::attached()
{
    // Connected before refresh() at the end, so a change that refresh() reports immediately is not
    // missed.
    auto& permission = c_->read(sync::pushPermissionProvider);
    connect(&permission, &frame::Notifier::changed, this, &SettingsViewBase::changed);
    // Back in front: the permission may have changed in the system settings meanwhile.
    // A checked cast: tests run the controller under a plain core application too.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) refreshPermission();
        });
    }
    permission.refresh();
}

bool NotificationPreferencesController::ready() const
{
    return sessionGym().has_value();
}

// Reads the values from the session's gym through the member pointers. During a save the switches
// therefore follow the session, not the value just tapped.
QVariantList NotificationPreferencesController::toggles() const
{
    const std::optional<server::Gym> gym = sessionGym();
    if (!gym) return {};
    const bool en = english();
    QVariantList out;
    for (const ToggleSpec& s : kToggles) {
        out << QVariantMap{{QStringLiteral("field"), QString::fromLatin1(s.field)},
                           {QStringLiteral("title"), s.title.pick(en)},
                           {QStringLiteral("subtitle"), s.subtitle.pick(en)},
                           {QStringLiteral("key"), QString::fromLatin1(s.key)},
                           {QStringLiteral("icon"), QString::fromLatin1(s.icon)},
                           {QStringLiteral("value"), gym->settings.notifications.*(s.member)}};
    }
    return out;
}

QString NotificationPreferencesController::permission() const
{
    if (!c_) return {};
    const auto& state = c_->read(sync::pushPermissionProvider);
    // No value means the permission has not been determined yet; the empty string keeps that apart
    // from a refusal.
    if (!state.hasValue()) return {};
    switch (state.value()) {
    case sync::PushPermission::granted:
        return QStringLiteral("granted");
    case sync::PushPermission::unavailable:
        return QStringLiteral("unavailable");
    case sync::PushPermission::denied:
    // Not yet asked and refused are reported alike: in both cases this device has no permission.
    case sync::PushPermission::notDetermined:
        return QStringLiteral("denied");
    }
    return {};
}

// Works from the string of permission(), so state and text agree; an unknown permission has no
// text.
QString NotificationPreferencesController::permissionText() const
{
    const QString p = permission();
    const bool en = english();
    if (p == QLatin1String("granted")) return t::permissionGranted.pick(en);
    if (p == QLatin1String("unavailable")) return t::permissionUnavailable.pick(en);
    if (p == QLatin1String("denied")) return t::permissionDenied.pick(en);
    return {};
}

QVariantMap NotificationPreferencesController::texts() const
{
    const bool en = english();
    return {{QStringLiteral("title"), t::preferencesTitle.pick(en)},
            {QStringLiteral("intro"), t::preferencesIntro.pick(en)},
            {QStringLiteral("gymNotifications"), t::gymNotifications.pick(en)},
            {QStringLiteral("thisDevice"), t::thisDevice.pick(en)},
            {QStringLiteral("allow"), t::allowNotifications.pick(en)},
            {QStringLiteral("hint"), t::permissionHint.pick(en)}};
}

// Copies the whole set of categories from the session, changes one and sends them together.
// Turning "sync" off thus sends the other four as the session has them. A tap during a save is
// ignored, because its copy could still hold the old values and undo the first change.
void NotificationPreferencesController::setToggle(const QString& field, bool value)
{
    const std::optional<server::Gym> gym = sessionGym();
    if (!gym || saving_) return;
    server::NotificationSettings next = gym->settings.notifications;
    bool known = false;
    for (const ToggleSpec& s : kToggles) {
        if (field == QLatin1String(s.field)) {
            next.*(s.member) = value;
            known = true;
        }
    }
    // A field that matches no table row sends no request.
    if (!known) return;
    auto running = saveToggles(next);
    Q_UNUSED(running);
}

QCoro::Task<> NotificationPreferencesController::saveToggles(server::NotificationSettings chosen)
{
    // Checked again here because this method can also be called directly with a ready set of
    // categories.
    if (!c_ || saving_) co_return;
    co_await savePatch(saving_,
                       [chosen](settings::GymSettingsPatches& p) { return p.updateNotificationSettings(chosen); });
}

void NotificationPreferencesController::allowNotifications()
{
    auto running = askPermission();
    Q_UNUSED(running);
}

// Shows the platform's request and then reads the permission again whether the request succeeded
// or threw, so the page relies on the stored state and not on the answer. asking_ keeps a second
// request from starting meanwhile.
QCoro::Task<> NotificationPreferencesController::askPermission()
{
    if (!c_ || asking_) co_return;
    QPointer<NotificationPreferencesController> self(this);
    sync::PushPlatform* platform = &c_->read(sync::pushPlatformProvider);
    sync::PushPermissionState* state = &c_->read(sync::pushPermissionProvider);
    asking_ = true;
    emit changed();
    try {
        co_await platform->requestPermission();
    } catch (...) {
        qCWarning(lcSettingsList) << "the permission request failed";
    }
    // The request can stay open for as long as the user takes, and the page may be gone by then.
    if (!self) co_return;
    state->refresh();
    asking_ = false;
    // Also set after a failed request: it records that the user was asked, not that permission was
    // given.
    askedOnce_ = true;
    emit changed();
}

void NotificationPreferencesController::refreshPermission()
{
    if (c_) c_->read(sync::pushPermissionProvider).refresh();
}

}  // namespace korvane::settingsviews
