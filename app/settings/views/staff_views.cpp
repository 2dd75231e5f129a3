/*
 * Runs the staff pages: the list of accounts, the active switch of one row, the sheet that adds an
 * account and the sheet that resets a password. The row and the sheets act through StaffPorts, a
 * set of callables that staffPortsOf() binds to the app's container, while the list watches its
 * provider directly. After a successful change the ports invalidate the list, which leads the list
 * page to new data. The sheets number their openings, and an answer that belongs to an earlier
 * opening does not touch the current form.
 */
#include "app/settings/views/staff_views.h"

#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/phone_number.h"
#include "app/server/api_error.h"
#include "app/server/session/session_providers.h"
#include "app/settings/data/staff_repository.h"
#include "app/settings/views/gym_staff_texts.h"

#include <QLoggingCategory>

namespace korvane::settings {

namespace {

Q_LOGGING_CATEGORY(staffViewsLog, "korvane.settings.staff")

const QString staffNameKey = QStringLiteral("name");
// These keys name the form fields in the error maps and are also the names looked up in the
// server's field errors, so they must match both.
const QString staffPhoneKey = QStringLiteral("phone");
const QString staffPasswordKey = QStringLiteral("password");
// The smallest accepted password length, used by both sheets. Seven characters are refused and
// eight pass; the message atLeast8 states the same number and has to change with it.
constexpr int kStaffPasswordMin = 8;

// Turns a missing session controller into a null pointer, so the ports can go on without a
// session.
session::SessionController* staffSession(frame::ProviderContainer& c)
{
    try {
        return &session::sessionController(c);
    } catch (const frame::ProviderError&) {
        return nullptr;
    }
}

// The language code that errorMessageFor() expects, matching the bool used to pick texts.
QString staffLanguage(bool english)
{
    return english ? QStringLiteral("en") : QStringLiteral("ar");
}

// Not the server's refusal: logged, and the page says so plainly.
QString staffUnexpected(const std::exception_ptr& failed, const char* action, bool english)
{
    // `failed` must hold an exception, since rethrowing a null pointer is undefined. `action` only
    // goes into the log; the user sees the general text.
    try {
        std::rethrow_exception(failed);
    } catch (const std::exception& e) {
        qCWarning(staffViewsLog) << action << "failed:" << e.what();
    } catch (...) {
        qCWarning(staffViewsLog) << action << "failed";
    }
    return gymtexts::somethingWentWrong.pick(english);
}

// Without a container the ports are empty callables. The controllers test a port before calling
// it, because calling an empty std::function throws.
StaffPorts staffPortsOfApp(QObject* app)
{
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    return c ? staffPortsOf(*c) : StaffPorts{};
}

}  // namespace

// The callables keep a plain pointer to the container, so it must outlive every copy of the ports,
// including copies held by running requests. Providers are read at the time of the call, not when
// the ports are made.
StaffPorts staffPortsOf(frame::ProviderContainer& c)
{
    StaffPorts p;
    frame::ProviderContainer* pc = &c;
    p.add = [pc](QString name, QString password, QString phone, server::UserRole role) {
        return pc->read(staffRepositoryProvider).add(std::move(name), std::move(password), std::move(phone), role);
    };
    p.setActive = [pc](qint64 id, bool on) { return pc->read(staffRepositoryProvider).setActive(id, on); };
    p.resetPassword = [pc](qint64 id, QString password) {
        return pc->read(staffRepositoryProvider).resetPassword(id, std::move(password));
    };
    p.invalidateList = [pc] { pc->read(staffListProvider).invalidate(); };
    p.refreshSession = [pc] {
        if (auto* s = staffSession(*pc)) {
            // The session controller is passed as a parameter and not captured, because parameters
            // live in the coroutine frame while captures would die with the temporary lambda.
            // Nobody waits for the result, so a failure must end inside.
            [](QPointer<session::SessionController> s) -> QCoro::Task<> {
                try {
                    if (s) co_await s->refresh();
                } catch (...) {
                    // The session stays as it is; the next refresh tries again.
                }
            }(s);
        }
    };
    // Gives the country used to read phone numbers typed without a prefix. It falls back to "SY"
    // when there is no session or the gym has no country set.
    p.country = [pc]() -> QString {
        auto* s = staffSession(*pc);
        if (s && s->session() && !s->session()->gym.country.isEmpty()) return s->session()->gym.country;
        return QStringLiteral("SY");
    };
    p.english = [pc] { return pc->read(frame::localeProvider).state() == QLatin1String("en"); };
    p.showMessage = [pc](const QString& text) { pc->read(frame::messengerKeyProvider).show(text); };
    return p;
}

// Builds phone, role and state separated by dots. The phone is isolated so its digits and plus
// sign keep their order inside an Arabic line. A role other than checkin is labelled as staff.
QString staffSubtitle(const server::User& user, bool english)
{
    const QString role =
        (user.role == server::UserRole::checkin ? gymtexts::roleCheckin : gymtexts::roleStaff).pick(english);
    const QString state = (user.isActive ? gymtexts::stateActive : gymtexts::stateInactive).pick(english);
    return frame::bidiIsolate(user.phone) + QStringLiteral(" · ") + role + QStringLiteral(" · ") + state;
}

// An inactive account shows its state before its role, so a switched-off check-in account gets
// "person-off" and not "qr".
QString staffBadgeIcon(const server::User& user)
{
    if (!user.isActive) return QStringLiteral("person-off");
    return user.role == server::UserRole::checkin ? QStringLiteral("qr") : QStringLiteral("person");
}

// Reads back what staffUserMap() wrote for QML. Missing entries get defaults: id 0, empty texts,
// the staff role and an active account. An unknown role string also becomes staff.
server::User staffUserFromMap(const QVariantMap& map)
{
    server::User u;
    u.id = map.value(QStringLiteral("id")).toLongLong();
    u.name = map.value(QStringLiteral("name")).toString();
    u.phone = map.value(QStringLiteral("phone")).toString();
    u.role = server::userRoleFromWire(map.value(QStringLiteral("role")).toString()).value_or(server::UserRole::staff);
    u.isActive = map.value(QStringLiteral("isActive"), true).toBool();
    return u;
}

// The subtitle and icon are derived for display and are ignored by staffUserFromMap(); the other
// five entries make the round trip.
QVariantMap staffUserMap(const server::User& user, bool english)
{
    return {{"id", user.id},
            {"name", user.name},
            {"phone", user.phone},
            {"role", server::wireText(user.role)},
            {"isActive", user.isActive},
            {"subtitle", staffSubtitle(user, english)},
            {"icon", staffBadgeIcon(user)}};
}

// ---- The list ---------------------------------------------------------------------------

StaffScreenController::StaffScreenController(QObject* parent) : QObject(parent) {}

// Gives back the watch() taken in setApp(), so the list is not kept watched for a page that is
// gone.
StaffScreenController::~StaffScreenController()
{
    if (list_) list_->unwatch();
}

void StaffScreenController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    // The former list is released and its signals cut before another is taken, which keeps watch()
    // and unwatch() in pairs.
    if (list_) {
        list_->unwatch();
        disconnect(list_, nullptr, this, nullptr);
    }
    c_ = frame::AppScope::containerFor(app);
    if (!c_) return;
    list_ = &c_->read(staffListProvider);
    connect(list_, &frame::Notifier::changed, this, &StaffScreenController::changed);
    connect(&c_->read(frame::localeProvider), &frame::Notifier::changed, this, &StaffScreenController::changed);
    list_->watch();
    // Remembers the generation at opening as the oldest one this page accepts. With 4 stored here,
    // generation 3 reads as loading in body(), while 4 and later may be shown.
    openedAt_ = list_->generation();
    emit changed();
}

bool StaffScreenController::english() const
{
    return c_ && c_->read(frame::localeProvider).state() == QLatin1String("en");
}

QString StaffScreenController::body() const
{
    // A list loaded before this page opened is not this page's.
    if (!list_ || list_->generation() < openedAt_) return QStringLiteral("loading");
    // Tested before the value, so a list in its error phase shows the failure even if it still
    // holds earlier data.
    if (list_->phase() == StaffListState::Phase::Error) return QStringLiteral("failure");
    if (!list_->hasValue()) return QStringLiteral("loading");
    return QStringLiteral("list");
}

// Only the error phase has an exception to rethrow, hence the check first. A server refusal gets
// its own wording and anything else the general text.
QString StaffScreenController::failureText() const
{
    if (!list_ || list_->phase() != StaffListState::Phase::Error) return {};
    const bool en = english();
    try {
        std::rethrow_exception(list_->error());
    } catch (const server::ApiException& e) {
        return server::errorMessageFor(e, staffLanguage(en));
    } catch (...) {
    }
    return gymtexts::somethingWentWrong.pick(en);
}

// Asks body() first, because value() may be read only once the list is really there.
bool StaffScreenController::offline() const
{
    return body() == QLatin1String("list") && list_->value().offline;
}

// Empty unless the page shows the list, so rows() never offers accounts next to a loading or
// failure state.
QList<server::User> StaffScreenController::users() const
{
    if (body() != QLatin1String("list")) return {};
    return list_->value().users;
}

QVariantList StaffScreenController::rows() const
{
    const bool en = english();
    QVariantList out;
    for (const server::User& u : users()) out << staffUserMap(u, en);
    return out;
}

QVariantMap StaffScreenController::texts() const
{
    const bool en = english();
    return {{"title", gymtexts::staffTitle.pick(en)},
            {"offline", gymtexts::staffOffline.pick(en)},
            {"empty", gymtexts::noStaffYet.pick(en)},
            {"add", gymtexts::addStaffMember.pick(en)}};
}

// Completes when the reload has ended, with or without an error, which lets a caller wait for it.
QCoro::Task<> StaffScreenController::refresh()
{
    if (!list_) co_return;
    QPointer<StaffScreenController> self(this);
    // Held separately from the member, since setApp() can point list_ elsewhere while this is
    // suspended.
    QPointer<StaffListState> list = list_;
    refreshing_ = true;
    emit changed();
    // Invalidated before future() is asked for, so that the wait is for the new load and not the
    // old result.
    list->invalidate();
    try {
        co_await list->future();
    } catch (...) {
        // The page shows the failure from the list itself.
    }
    if (!self) co_return;
    refreshing_ = false;
    emit changed();
}

void StaffScreenController::refreshNow()
{
    // Starts the coroutine without waiting. `self` is a parameter because a capture would be
    // destroyed with the lambda, and it is not used again after refresh() returns.
    [](StaffScreenController* self) -> QCoro::Task<> { co_await self->refresh(); }(this);
}

// ---- One row ------------------------------------------------------------------------------

StaffMemberTileState::StaffMemberTileState(QObject* parent) : QObject(parent) {}

void StaffMemberTileState::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    setPorts(staffPortsOfApp(app));
    emit changed();
}

void StaffMemberTileState::setUser(const QVariantMap& user)
{
    // An equal map is dropped, so a list rebuilt with the same data does not make the row update.
    if (userMap_ == user) return;
    userMap_ = user;
    emit changed();
}

void StaffMemberTileState::setActiveNow(bool value)
{
    [](StaffMemberTileState* self, bool on) -> QCoro::Task<> { co_await self->setActive(on); }(this, value);
}

// Switches the account, then refreshes list and session only if the server accepted it. The row
// does not change its own user map; the new state has to come from the list.
QCoro::Task<> StaffMemberTileState::setActive(bool value)
{
    if (saving_ || !ports_.setActive) co_return;
    const qint64 id = staffUserFromMap(userMap_).id;
    // A copy kept in the coroutine frame, so the callables stay valid if the row is destroyed or
    // gets other ports during the request.
    const StaffPorts ports = ports_;
    QPointer<StaffMemberTileState> self(this);
    saving_ = true;
    emit changed();
    std::optional<server::ApiException> refused;
    std::exception_ptr failed;
    try {
        co_await ports.setActive(id, value);
        if (ports.invalidateList) ports.invalidateList();
        if (ports.refreshSession) ports.refreshSession();
    } catch (const server::ApiException& e) {
        refused = e;
    } catch (...) {
        failed = std::current_exception();
    }
    const bool en = ports.english && ports.english();
    if (refused || failed) {
        // Worked out before looking at `self`, so an unexpected failure is logged even when the
        // row has gone; only the message is then left out.
        const QString text = refused ? server::errorMessageFor(*refused, staffLanguage(en))
                                     : staffUnexpected(failed, "switching a staff account", en);
        if (self && ports.showMessage) ports.showMessage(text);
    }
    if (!self) co_return;
    saving_ = false;
    emit changed();
}

// ---- The add sheet ------------------------------------------------------------------------

StaffAddSheetState::StaffAddSheetState(QObject* parent) : QObject(parent) {}

void StaffAddSheetState::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    setPorts(staffPortsOfApp(app));
}

void StaffAddSheetState::setPorts(StaffPorts ports)
{
    ports_ = std::move(ports);
    emit changed();
}

// The wire text is also what roleOptions() uses as `value`, so the selected option can be found by
// comparing strings.
QString StaffAddSheetState::role() const
{
    return server::wireText(role_);
}

QString StaffAddSheetState::roleMeaning() const
{
    return (role_ == server::UserRole::checkin ? gymtexts::checkinMeaning : gymtexts::staffMeaning).pick(english());
}

// Without the port it falls back to the same code as staffPortsOf(), so phone checking has a
// country either way.
QString StaffAddSheetState::country() const
{
    return ports_.country ? ports_.country() : QStringLiteral("SY");
}

QVariantList StaffAddSheetState::roleOptions() const
{
    const bool en = english();
    return {QVariantMap{{"value", QStringLiteral("staff")}, {"label", gymtexts::roleStaff.pick(en)}},
            QVariantMap{{"value", QStringLiteral("checkin")}, {"label", gymtexts::roleCheckin.pick(en)}}};
}

QVariantMap StaffAddSheetState::texts() const
{
    const bool en = english();
    return {{"title", gymtexts::addStaffMember.pick(en)},
            {"accountType", gymtexts::accountType.pick(en)},
            {"name", gymtexts::name.pick(en)},
            {"phone", gymtexts::phoneNumber.pick(en)},
            {"phoneHint", gymtexts::phoneHintPrefix.pick(en) + frame::bidiIsolate(gymtexts::phoneSample.pick(en))},
            {"password", gymtexts::temporaryPassword.pick(en)},
            {"passwordNote", gymtexts::temporaryPasswordNote.pick(en)},
            {"showPassword", gymtexts::showPassword.pick(en)},
            {"hidePassword", gymtexts::hidePassword.pick(en)},
            {"add", gymtexts::add.pick(en)}};
}

// Must run at each opening: it resets the form and gives it a new number. A request still running
// from an earlier opening keeps the old number, so clearing saving_ here cannot be upset by its
// late answer.
void StaffAddSheetState::begin()
{
    ++opening_;
    open_ = true;
    name_.clear();
    phone_.clear();
    password_.clear();
    role_ = server::UserRole::staff;
    saving_ = false;
    passwordHidden_ = true;
    errorText_.clear();
    fieldErrors_.clear();
    shown_.clear();
    emit changed();
}

void StaffAddSheetState::chooseRole(const QString& role)
{
    if (saving_) return;
    // Only "checkin" selects that role; any other string becomes staff.
    role_ = role == QLatin1String("checkin") ? server::UserRole::checkin : server::UserRole::staff;
    emit changed();
}

void StaffAddSheetState::togglePasswordHidden()
{
    passwordHidden_ = !passwordHidden_;
    emit changed();
}

// Checks one field against the rules known on the device and returns the message, or nothing when
// it passes. A name of spaces only counts as missing, and the phone must be convertible to the
// international form for country().
std::optional<QString> StaffAddSheetState::localCheck(const QString& key) const
{
    const bool en = english();
    if (key == staffNameKey) {
        if (name_.trimmed().isEmpty()) return gymtexts::fieldRequired.pick(en);
    } else if (key == staffPhoneKey) {
        if (!members::normalizePhoneE164(phone_, country())) {
            return gymtexts::phoneInvalidPrefix.pick(en) + frame::bidiIsolate(gymtexts::phoneSample.pick(en))
                   + QLatin1Char('.');
        }
    } else if (key == staffPasswordKey) {
        if (password_.size() < kStaffPasswordMin) return gymtexts::atLeast8.pick(en);
    }
    return std::nullopt;
}

// Rebuilds the shown messages from nothing, with a server error for a field taking precedence over
// the local check. submit() calls it twice: first with no server errors, to test the input, and
// again after a refusal, to show what the server objected to.
bool StaffAddSheetState::validate()
{
    shown_.clear();
    for (const QString& key : {staffNameKey, staffPhoneKey, staffPasswordKey}) {
        const std::optional<QString> message =
            fieldErrors_.contains(key) ? std::optional<QString>(fieldErrors_.value(key)) : localCheck(key);
        if (message) shown_.insert(key, *message);
    }
    emit changed();
    return shown_.isEmpty();
}

void StaffAddSheetState::submitNow()
{
    [](StaffAddSheetState* self) -> QCoro::Task<> { co_await self->submit(); }(this);
}

// Returns true when the account was created. Input is checked before any request, and the values
// are copied so that edits or a new opening during the await do not alter what was sent.
QCoro::Task<bool> StaffAddSheetState::submit()
{
    if (saving_ || !ports_.add) co_return false;
    errorText_.clear();
    // Server errors of the last attempt have to go before validate(), otherwise a corrected field
    // would still fail on its old message.
    fieldErrors_.clear();
    if (!validate()) co_return false;
    const StaffPorts ports = ports_;
    const QString name = name_.trimmed();
    // Dereferenced without a check because validate() has just accepted this same phone for this
    // same country, with no suspension in between.
    const QString phone = *members::normalizePhoneE164(phone_, country());
    const QString password = password_;
    const server::UserRole role = role_;
    QPointer<StaffAddSheetState> self(this);
    // Compared after the await. If the sheet opened as number 1, was closed and opened again as
    // number 2, the answer to 1 is dropped.
    const int opening = opening_;
    saving_ = true;
    emit changed();

    // Filled as soon as the server has created the account, so a dropped outcome can still report
    // to the caller that it exists.
    std::optional<server::User> made;
    std::optional<server::ApiException> refused;
    std::exception_ptr failed;
    try {
        made = co_await ports.add(name, password, phone, role);
        if (ports.invalidateList) ports.invalidateList();
        if (ports.refreshSession) ports.refreshSession();
    } catch (const server::ApiException& e) {
        refused = e;
    } catch (...) {
        failed = std::current_exception();
    }
    // A closed sheet, or a later opening of it, is another form: the outcome is dropped.
    if (!self || !open_ || opening_ != opening) co_return made.has_value();
    saving_ = false;
    const bool en = ports.english && ports.english();
    if (refused) {
        // Only a validation refusal with details can be assigned to fields; any other refusal goes
        // to the general line of the form.
        if (refused->code() == server::ApiErrorCode::validationFailed && !refused->details().isEmpty()) {
            if (const auto message = server::fieldErrorOf(*refused, staffNameKey))
                fieldErrors_.insert(staffNameKey, *message);
            // The server's own words for these two are not the desk's.
            if (server::fieldErrorOf(*refused, staffPhoneKey))
                fieldErrors_.insert(staffPhoneKey, gymtexts::phoneTaken.pick(en));
            if (server::fieldErrorOf(*refused, staffPasswordKey))
                fieldErrors_.insert(staffPasswordKey, gymtexts::atLeast8.pick(en));
            // The details may name only fields this form does not know. The general text then
            // keeps the refusal from passing without a message.
            if (fieldErrors_.isEmpty()) errorText_ = server::errorMessageFor(*refused, staffLanguage(en));
            validate();
        } else {
            errorText_ = server::errorMessageFor(*refused, staffLanguage(en));
        }
        emit changed();
        co_return false;
    }
    if (failed) {
        errorText_ = staffUnexpected(failed, "adding a staff account", en);
        emit changed();
        co_return false;
    }
    emit changed();
    if (ports.showMessage) {
        ports.showMessage(gymtexts::addedPrefix.pick(en) + made->name + gymtexts::addedSuffix.pick(en));
    }
    // Closed before the signal, so a handler of closeRequested() already finds the sheet closed.
    open_ = false;
    emit closeRequested();
    co_return true;
}

// ---- The reset sheet ----------------------------------------------------------------------

StaffPasswordResetSheetState::StaffPasswordResetSheetState(QObject* parent) : QObject(parent) {}

void StaffPasswordResetSheetState::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    setPorts(staffPortsOfApp(app));
}

void StaffPasswordResetSheetState::setPorts(StaffPorts ports)
{
    ports_ = std::move(ports);
    emit changed();
}

// An empty phone stays truly empty, without invisible isolation marks, so a view can test for it.
QString StaffPasswordResetSheetState::userPhone() const
{
    return user_.phone.isEmpty() ? QString() : frame::bidiIsolate(user_.phone);
}

QVariantMap StaffPasswordResetSheetState::texts() const
{
    const bool en = english();
    return {{"heading", gymtexts::resetPassword.pick(en)},
            {"note", gymtexts::resetNote.pick(en)},
            {"password", gymtexts::newPassword.pick(en)},
            {"showPassword", gymtexts::showPassword.pick(en)},
            {"hidePassword", gymtexts::hidePassword.pick(en)},
            {"reset", gymtexts::resetPassword.pick(en)},
            {"cancel", gymtexts::cancel.pick(en)}};
}

void StaffPasswordResetSheetState::begin(const QVariantMap& user)
{
    // The map is one that staffUserMap() built for a row; its id is what submit() later sends.
    beginFor(staffUserFromMap(user));
}

// Takes a new opening number, which makes any answer still due for another user stale, and clears
// the password typed for that user.
void StaffPasswordResetSheetState::beginFor(const server::User& user)
{
    ++opening_;
    open_ = true;
    user_ = user;
    password_.clear();
    saving_ = false;
    passwordHidden_ = true;
    passwordError_.clear();
    errorText_.clear();
    emit changed();
}

void StaffPasswordResetSheetState::togglePasswordHidden()
{
    passwordHidden_ = !passwordHidden_;
    emit changed();
}

void StaffPasswordResetSheetState::submitNow()
{
    [](StaffPasswordResetSheetState* self) -> QCoro::Task<> { co_await self->submit(); }(this);
}

// Needs begin() first, since a closed sheet has no user to act on. It returns true when the
// password was changed, even if the sheet was closed or opened again meanwhile.
QCoro::Task<bool> StaffPasswordResetSheetState::submit()
{
    if (saving_ || !open_ || !ports_.resetPassword) co_return false;
    const bool en = english();
    errorText_.clear();
    // Assigned on each attempt, so a password that is now long enough also clears the earlier
    // message.
    passwordError_ = password_.size() < kStaffPasswordMin ? gymtexts::atLeast8.pick(en) : QString();
    if (!passwordError_.isEmpty()) {
        emit changed();
        co_return false;
    }
    const StaffPorts ports = ports_;
    // User id and password are copied before the await, because beginFor() may put another user
    // into the sheet during the request.
    const qint64 id = user_.id;
    const QString password = password_;
    QPointer<StaffPasswordResetSheetState> self(this);
    const int opening = opening_;
    saving_ = true;
    emit changed();

    std::optional<server::ApiException> refused;
    std::exception_ptr failed;
    bool done = false;
    try {
        co_await ports.resetPassword(id, password);
        // Set directly after the server's answer, so it stays true if refreshing the list should
        // throw.
        done = true;
        if (ports.invalidateList) ports.invalidateList();
    } catch (const server::ApiException& e) {
        refused = e;
    } catch (...) {
        failed = std::current_exception();
    }
    // A stale form is left untouched, including saving_, which now belongs to the later opening.
    if (!self || !open_ || opening_ != opening) co_return done;
    saving_ = false;
    if (refused) {
        errorText_ = server::errorMessageFor(*refused, staffLanguage(en));
        emit changed();
        co_return false;
    }
    if (failed) {
        errorText_ = staffUnexpected(failed, "resetting a staff password", en);
        emit changed();
        co_return false;
    }
    emit changed();
    if (ports.showMessage) ports.showMessage(gymtexts::passwordChanged.pick(en));
    open_ = false;
    emit closeRequested();
    co_return true;
}

}  // namespace korvane::settings
