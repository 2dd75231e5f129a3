/*
 * Runs one check-in at a time, shows its outcome and decides when the result panel goes away.
 * Reader scans, typed numbers and picked members all end in submit, which asks the checkIn port
 * and stores the answer in outcome_, from which panel() builds the view. submit refuses while
 * busy_ or outcome_ is set, so a result must be dismissed before the next code; a reader scan does
 * that itself. Beside this, the name search passes the members list through finder_ into matches_.
 * Work that resumes after a wait first checks that the controller exists and shown_ is still true.
 */
#include "app/members/views/checkin_controller.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_texts.h"
#include "app/members/views/reader_keys.h"
#include "app/server/api_error.h"

namespace korvane::membersviews {

using db::CheckinResult;
using members::CheckinOutcome;

CheckinPorts checkinPortsOf(frame::ProviderContainer& c)
{
    CheckinPorts p;
    // Some ports read their provider on each call, others are pointers taken now; both need the
    // container to outlive the controller's use of them.
    frame::ProviderContainer* pc = &c;
    p.checkIn = [pc](QString code, db::CheckinMethod method) {
        return pc->read(members::checkinServiceProvider).service().checkIn(std::move(code), method);
    };
    p.allowUpcoming = [pc](CheckinOutcome outcome) {
        return pc->read(members::checkinServiceProvider).service().allowUpcoming(std::move(outcome));
    };
    p.membersList = [pc]() -> members::MembersListState* { return &pc->read(members::membersListProvider); };
    p.timers = &c.read(frame::timerServiceProvider);
    p.readerMode = &c.read(readerModeProvider);
    p.expiredSound = &c.read(checkinExpiredSoundProvider);
    p.sound = &c.read(checkinSoundPlayerProvider);
    p.gymContext = [pc]() { return pc->read(frame::gymContextProvider).value(); };
    p.language = [pc]() { return pc->read(frame::localeProvider).state(); };
    // The role the shell shows its kiosk for, so the screen and the shell agree.
    p.notCheckinRole = [pc]() {
        const auto s = pc->read(frame::sessionProvider).current();
        // No session counts as not the check-in role, the same answer notCheckinRole() gives
        // without a port.
        return !s || s->role != frame::UserRole::checkin;
    };
    p.showMessage = [pc](const QString& text) { pc->read(frame::messengerKeyProvider).show(text); };
    p.addPhone = addPhonePortsOf(c);
    return p;
}

// ---- matches -------------------------------------------------------------------------

int MemberMatchModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant MemberMatchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    // The role name doubles as the key in the row's map, so NameRole reads "name". An unknown role
    // gives an empty key and thus an empty value.
    const QByteArray key = roleNames().value(role);
    return rows_.at(index.row()).value(QString::fromLatin1(key));
}

QHash<int, QByteArray> MemberMatchModel::roleNames() const
{
    return {{MemberIdRole, "memberId"},
            {NameRole, "name"},
            {NumberRole, "number"},
            {PhotoRole, "photoPath"},
            {ChipRole, "chip"}};
}

// Going from A, B, C, D to A, X, C compares three rows, overwrites row 1, removes row 3 and then
// reports row 1 as changed. Rows are either removed or added in one call, not both.
void MemberMatchModel::reset(QList<QVariantMap> rows)
{
    // Changed in place rather than reset: the view keeps its rows and only rebinds those
    // that changed, where making them all again cost a keystroke more than the search.
    const qsizetype common = std::min(rows_.size(), rows.size());
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < common; ++i) {
        if (rows_.at(i) != rows.at(i)) {
            if (first < 0) first = i;
            last = i;
            rows_[i] = rows.at(i);
        }
    }
    // The size may change only between the begin and end calls, or the view's row count would
    // disagree with the model's.
    if (rows.size() < rows_.size()) {
        beginRemoveRows({}, int(rows.size()), int(rows_.size() - 1));
        rows_.resize(rows.size());
        endRemoveRows();
    }
    // One range covers the first to the last difference; equal rows in between are rebound too,
    // which changes nothing on screen.
    if (first >= 0) emit dataChanged(index(int(first)), index(int(last)));
    if (rows.size() > rows_.size()) {
        beginInsertRows({}, int(rows_.size()), int(rows.size() - 1));
        for (qsizetype i = rows_.size(); i < rows.size(); ++i) rows_.append(rows.at(i));
        endInsertRows();
    }
}

// ---- controller ----------------------------------------------------------------------

CheckinController::CheckinController(QObject* parent)
    : QObject(parent), finder_(kNameMatchLimit, [this](const QList<members::MemberListItem>& items,
                                                       const QList<qsizetype>& hits) { showMatches(items, hits); })
{
}

CheckinController::~CheckinController()
{
    // From here on showMatches and takeMembers return at once, should either still be reached
    // while the members are destroyed.
    shown_ = false;
}

void CheckinController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    if (frame::ProviderContainer* c = frame::AppScope::containerFor(app)) {
        setPorts(checkinPortsOf(*c));
        // panel() and texts() are worked out on each read from the language, desk, session and
        // gym, so a change in one of these must make the view read them again.
        for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
                 &c->read(frame::localeProvider), &c->read(members::deskSessionProvider),
                 &c->read(frame::sessionProvider), &c->read(frame::gymContextProvider)}) {
            connect(n, &frame::Notifier::changed, this, &CheckinController::changed);
        }
    }
    emit changed();
}

void CheckinController::setPorts(CheckinPorts ports)
{
    ports_ = std::move(ports);
    hasPorts_ = true;
    // The watched list came from the old ports. It has to be cleared here, because watchMembers
    // returns at once while one is set, and it is fetched again only if the name search is in use.
    if (membersList_) {
        disconnect(membersList_, nullptr, this, nullptr);
        membersList_ = nullptr;
        if (mode_ == CheckinMode::name || !nameQuery_.isEmpty()) watchMembers();
    }
    if (ports_.readerMode) connect(ports_.readerMode, &frame::Notifier::changed, this, &CheckinController::changed);
    emit changed();
    retakeReaderFocus();
}

bool CheckinController::english() const
{
    return ports_.language && ports_.language() == QLatin1String("en");
}

bool CheckinController::readerMode() const
{
    return ports_.readerMode ? ports_.readerMode->state() : true;
}

bool CheckinController::notCheckinRole() const
{
    return ports_.notCheckinRole ? ports_.notCheckinRole() : true;
}

QVariantMap CheckinController::panel() const
{
    // An empty map means there is no result to show.
    if (!outcome_ || !ports_.gymContext) return {};
    return resultPanelView(*outcome_, ports_.gymContext(), english(), notCheckinRole(), promptHidden_).toMap();
}

QString CheckinController::nameMessage() const
{
    const QString query = nameQuery_.trimmed();
    // Text of spaces only counts as empty and gets the opening hint, not a no-match line.
    if (query.isEmpty()) return texts::nameEmpty.pick(english());
    // While a search runs the rows are those of an earlier text: no verdict on this one yet.
    if (matches_.rowCount() == 0 && membersLoaded_ && !finder_.searching()) {
        return texts::noMatchPrefix.pick(english()) + query + texts::noMatchSuffix.pick(english());
    }
    return {};
}

void CheckinController::setTabVisible(bool visible)
{
    if (tabVisible_ == visible) return;
    tabVisible_ = visible;
    emit changed();
    if (visible) {
        retakeReaderFocus();
    } else {
        emit dropFocusRequested();
    }
}

void CheckinController::retakeReaderFocus()
{
    // The one gate for the reader's focus: callers may ask after any change, and nothing is
    // emitted unless the screen, its tab and reader mode are all on.
    if (shown_ && tabVisible_ && readerModeActive()) emit focusReaderRequested();
}

void CheckinController::readerFocusLost(bool anotherControlHasFocus)
{
    // A field of another mode or a dialog keeps the focus it took.
    if (!anotherControlHasFocus) retakeReaderFocus();
}

void CheckinController::overlayClosed()
{
    retakeReaderFocus();
}

void CheckinController::screenClosed()
{
    // A check-in still waiting for its answer sees this and ends without touching the panel,
    // sounds or timer.
    shown_ = false;
    if (dismissTimer_) dismissTimer_->cancel();
}

void CheckinController::submitNumber(const QString& text)
{
    submitDetached(text, db::CheckinMethod::manual);
}

void CheckinController::submitMember(const QString& memberId)
{
    // The member's id travels as the code, so a picked name takes the same path as a typed number.
    submitDetached(memberId, db::CheckinMethod::manual);
}

void CheckinController::allowExceptionNow()
{
    // The pointer is a parameter so that it lives in the coroutine frame; a capture would end with
    // the temporary lambda.
    [](CheckinController* self) -> QCoro::Task<> { co_await self->allowException(); }(this);
}

QCoro::Task<> CheckinController::submitDetached(QString code, db::CheckinMethod method)
{
    co_await submit(std::move(code), method);
}

// Shared by submit and allowException. outcome_ is left alone: after a failed exception the
// upcoming result stays on show and can be tried again.
void CheckinController::failed(std::exception_ptr error)
{
    busy_ = false;
    errorText_ = server::localWriteErrorMessage(english() ? QStringLiteral("en") : QStringLiteral("ar"), error);
    emit changed();
    if (ports_.showMessage) ports_.showMessage(errorText_);
    retakeReaderFocus();
}

QCoro::Task<> CheckinController::submit(QString code, db::CheckinMethod method)
{
    const QString trimmed = code.trimmed();
    // A second press during a check-in, or a code sent while a result is showing, is dropped here,
    // not queued.
    if (busy_ || outcome_ || trimmed.isEmpty() || !ports_.checkIn) co_return;
    busy_ = true;
    errorText_.clear();
    emit changed();

    QPointer<CheckinController> self(this);
    const QString western = frame::toWesternDigits(trimmed);
    // The reader types key positions: under another keyboard layout its text is looked up
    // again as the keys pressed, when it matched no member as typed.
    const QStringList codes =
        method == db::CheckinMethod::qr ? readerCodeCandidates(western) : QStringList{western};
    std::optional<CheckinOutcome> answer;
    std::exception_ptr error;
    try {
        // With two candidates, the second is asked only if the first came back unknown; the last
        // answer is kept, even if it is unknown too.
        for (const QString& c : codes) {
            answer = co_await ports_.checkIn(c, method);
            // self is tested first, since shown_ and the ports may be read only while the
            // controller exists.
            if (!self || !shown_ || answer->result != CheckinResult::unknown) break;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !shown_) co_return;
    if (error) {
        failed(error);
        co_return;
    }
    // In reader mode the focus is not given up, so the next scan still has a field to land in.
    if (!readerModeActive()) emit dropFocusRequested();
    emit clearInputsRequested();
    busy_ = false;
    outcome_ = std::move(answer);
    // Goes up with each new outcome, even when the new one equals the last.
    ++serial_;
    promptHidden_ = false;
    // Asked as if the role were not check-in, so the flag can also be set for the check-in role,
    // which sees no prompt; panelTapped then leaves that panel open.
    promptPending_ = resultPanelView(*outcome_, ports_.gymContext(), english(), true, false).phonePromptPending;
    // Cleared directly rather than through setNameQuery, so that one changed() covers the whole
    // switch to the result.
    nameQuery_.clear();
    clearMatches();
    emit changed();

    if (outcome_->result == CheckinResult::allowed) {
        afterAllowed(true);
        co_return;
    }
    if (ports_.refusal) ports_.refusal();
    if (ports_.expiredSound && ports_.expiredSound->state() && ports_.sound) ports_.sound->playExpired();
    // Without reader mode a refused result stays until someone dismisses it.
    if (readerModeActive()) startAutoDismiss(kRefusedDismissMs);
}

// readerTest says whether active reader mode overrides a missing phone. After a scan it is true
// and the countdown starts anyway; after an allowed exception it is false, so a member without a
// phone keeps the panel open even in reader mode, until promptClosed starts the countdown.
void CheckinController::afterAllowed(bool readerTest)
{
    if (ports_.success) ports_.success();
    const bool noPhone =
        outcome_->member && (!outcome_->member->member.phone || outcome_->member->member.phone->isEmpty());
    // Without the reader the desk is asked for the phone first; the check-in role gets
    // no prompt, so its panel waits for "Next".
    if (noPhone && !(readerTest && readerModeActive())) return;
    startAutoDismiss(kAllowedDismissMs);
}

QCoro::Task<> CheckinController::allowException()
{
    if (busy_ || !outcome_ || outcome_->result != CheckinResult::upcoming || !ports_.allowUpcoming) co_return;
    // Stopped before the wait, or the countdown could remove the result while the exception is
    // being recorded.
    if (dismissTimer_) dismissTimer_->cancel();
    busy_ = true;
    errorText_.clear();
    emit changed();
    QPointer<CheckinController> self(this);
    // A copy, so the call does not depend on outcome_ staying unchanged during the wait.
    const CheckinOutcome shown = *outcome_;
    std::optional<CheckinOutcome> answer;
    std::exception_ptr error;
    try {
        answer = co_await ports_.allowUpcoming(shown);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !shown_) co_return;
    if (error) {
        failed(error);
        co_return;
    }
    busy_ = false;
    outcome_ = std::move(answer);
    ++serial_;
    promptHidden_ = false;
    promptPending_ = resultPanelView(*outcome_, ports_.gymContext(), english(), true, false).phonePromptPending;
    emit changed();
    if (outcome_->result == CheckinResult::allowed) afterAllowed(false);
}

void CheckinController::readerEdited(const QString& text)
{
    if (readerText_ == text) return;
    readerText_ = text;
    emit changed();
}

void CheckinController::readerEnter()
{
    // onReaderSubmitted takes a reference and clears readerText_ first, so passing the field
    // itself would submit an empty text.
    const QString text = readerText_;
    onReaderSubmitted(text);
}

void CheckinController::onReaderSubmitted(const QString& text)
{
    // Cleared even when the scan is dropped below, so that the next scan does not run on from this
    // one.
    readerText_.clear();
    emit changed();
    emit focusReaderRequested();
    if (text.trimmed().isEmpty() || busy_) return;  // a scan during a check-in is dropped
    // submit refuses while a result is showing; dismissing it here lets the next member scan
    // without waiting for the countdown.
    if (outcome_) dismissResult();
    submitDetached(text, db::CheckinMethod::qr);
}

void CheckinController::setMode(int mode)
{
    // The range is checked before the cast, so mode_ holds only 0, 1 or 2.
    if (mode < 0 || mode > 2 || CheckinMode(mode) == mode_) return;
    mode_ = CheckinMode(mode);
    emit changed();
    // The members list is fetched only once the name search is first used.
    if (mode_ == CheckinMode::name) watchMembers();
    retakeReaderFocus();
}

void CheckinController::setReaderModeOn(bool on)
{
    if (!ports_.readerMode) return;
    [](BoolPreference* pref, bool value) -> QCoro::Task<> {
        try {
            co_await pref->set(value);
        } catch (...) {
            // The switch keeps its new state for this run.
        }
    }(ports_.readerMode, on);
    // Does not wait for the setting to be stored.
    retakeReaderFocus();
}

void CheckinController::startAutoDismiss(int ms)
{
    // Without a timer service the result stays until it is dismissed by hand or by the next scan.
    if (!ports_.timers) return;
    dismissTimer_.reset();
    QPointer<CheckinController> self(this);
    dismissTimer_ = ports_.timers->singleShot(ms, [self] {
        if (self) self->dismissResult();
    });
}

void CheckinController::dismissResult()
{
    // The handle is kept (only cancelled): this may run inside its own callback.
    if (dismissTimer_) dismissTimer_->cancel();
    // With no result showing, a call only cancels the timer and asks for the reader's focus again.
    if (shown_ && outcome_) {
        outcome_.reset();
        emit changed();
    }
    retakeReaderFocus();
}

void CheckinController::panelPressed()
{
    // A press stops the countdown and nothing here restarts it, so a result being read does not
    // vanish.
    if (readerModeActive() && dismissTimer_) dismissTimer_->cancel();
}

void CheckinController::panelTapped()
{
    // Refused and upcoming results ignore a tap, as does one whose phone prompt is still pending.
    if (outcome_ && outcome_->result == CheckinResult::allowed && !promptPending_) dismissResult();
}

void CheckinController::phoneSaved()
{
    // promptHidden_ is left alone, unlike in phonePromptSkipped: saving changes nothing panel() is
    // built from and only frees the tap and the countdown.
    promptPending_ = false;
    emit changed();
    promptClosed();
}

void CheckinController::phonePromptSkipped()
{
    promptPending_ = false;
    // outcome_ still holds the member without a phone, so this flag is what tells panel() that the
    // prompt was skipped.
    promptHidden_ = true;
    emit changed();
    promptClosed();
}

void CheckinController::promptClosed()
{
    // Starts the countdown that afterAllowed held back for the prompt.
    if (outcome_ && outcome_->result == CheckinResult::allowed) startAutoDismiss(kAllowedDismissMs);
    // The prompt's field or button held the focus and went away with it.
    retakeReaderFocus();
}

void CheckinController::renew()
{
    if (!outcome_ || !outcome_->member || !notCheckinRole()) return;
    // Copied before dismissResult, which resets outcome_ and the member inside it.
    const QString id = outcome_->member->member.id;
    dismissResult();
    emit namedRouteRequested(QStringLiteral("subscriptionRenew"), {{QStringLiteral("id"), id}});
}

void CheckinController::openMemberPage()
{
    if (!outcome_ || !outcome_->member || !notCheckinRole()) return;
    const QString id = outcome_->member->member.id;
    dismissResult();
    emit routeRequested(QStringLiteral("/members/") + id);
}

void CheckinController::openSettings()
{
    // The reverse of the check in renew and openMemberPage: only the check-in role gets through,
    // and without a role port nothing is emitted.
    if (notCheckinRole()) return;
    emit locationRequested(QStringLiteral("/settings"));
}

// Shows a ready outcome without a check-in, so there is no sound, focus change or countdown.
void CheckinController::showOutcome(CheckinOutcome outcome)
{
    outcome_ = std::move(outcome);
    ++serial_;
    promptHidden_ = false;
    emit changed();
}

void CheckinController::setNameQuery(const QString& text)
{
    if (nameQuery_ == text) return;
    nameQuery_ = text;
    // nameQuery_ must be set by now, because watchMembers can start a search at once through
    // takeMembers.
    watchMembers();
    refreshMatches();
    emit changed();
}

void CheckinController::watchMembers()
{
    // Connects once per list; later calls return here, so each keystroke may call this.
    if (membersList_ || !ports_.membersList) return;
    membersList_ = ports_.membersList();
    if (!membersList_) return;
    // Every new list (a write at the desk, a pull, the photo queue) searches again.
    connect(membersList_, &frame::Notifier::changed, this, &CheckinController::takeMembers);
    // A list that has already loaded may not signal again soon, so its present value is taken now.
    takeMembers();
}

void CheckinController::takeMembers()
{
    // A failed load keeps the last list; the list screen reports such failures.
    if (!shown_ || !membersList_ || !membersList_->hasValue()) return;
    // The old list is swapped out and handed to releaseOnPool, so it is not destroyed here.
    QList<members::MemberListItem> old = std::exchange(members_, membersList_->value());
    if (!old.isEmpty()) members::releaseOnPool(std::move(old));
    // An empty list counts as loaded too, which lets nameMessage say that nothing matched.
    membersLoaded_ = true;
    refreshMatches();
    emit changed();
}

void CheckinController::refreshMatches()
{
    const QString query = nameQuery_.trimmed();
    if (query.isEmpty() || !ports_.gymContext) {
        clearMatches();
        return;
    }
    // The rows of the earlier search stay until showMatches replaces them, so the list does not
    // flash empty between keystrokes.
    finder_.find(members_, query);
}

void CheckinController::clearMatches()
{
    // Cancelled before the rows are emptied, or a search still running could bring them back.
    finder_.cancel();
    matches_.reset({});
}

void CheckinController::showMatches(const QList<members::MemberListItem>& items, const QList<qsizetype>& hits)
{
    if (!shown_ || !ports_.gymContext) return;
    const frame::GymContext ctx = ports_.gymContext();
    const bool en = english();
    QList<QVariantMap> rows;
    rows.reserve(hits.size());
    for (const qsizetype i : hits) {
        // The hits are positions in the list that was searched; members_ may have been replaced
        // since, so it must not be indexed here.
        const members::MemberListItem& item = items.at(i);
        rows.append(
            {{"memberId", item.id()},
             {"name", item.name()},
             {"number", texts::numberPrefix.pick(en) + frame::bidiIsolate(ctx.localizeDigits(item.membershipNumber()))},
             {"photoPath", item.photoPath()},
             {"chip", statusChipView(item.state.full(), ctx, en).toMap()}});
    }
    matches_.reset(std::move(rows));
    emit changed();  // the no-match line follows the rows
}

QVariantMap CheckinController::texts() const
{
    const bool en = english();
    namespace tx = membersviews::texts;
    return {{"title", tx::checkinTitle.pick(en)},
            {"modeQr", tx::modeQr.pick(en)},
            {"modeNumber", tx::modeNumber.pick(en)},
            {"modeName", tx::modeName.pick(en)},
            {"readerMode", tx::readerModeLabel.pick(en)},
            {"readerReady", tx::readerReady.pick(en)},
            {"readerHelp", tx::readerHelp.pick(en)},
            {"cameraUnavailable", tx::cameraUnavailable.pick(en)},
            {"numberHint", tx::numberHint.pick(en)},
            {"checkIn", tx::checkInButton.pick(en)},
            {"numberHelp", tx::numberHelp.pick(en)},
            {"nameHint", tx::nameHint.pick(en)},
            {"recordVisit", tx::recordVisit.pick(en)},
            {"dropIn", tx::dropIn.pick(en)},
            {"settings", tx::settings.pick(en)},
            {"renew", tx::renewNow.pick(en)},
            {"allowException", tx::allowException.pick(en)},
            {"memberPage", tx::memberPage.pick(en)},
            {"next", tx::next.pick(en)},
            {"exception", tx::exception.pick(en)}};
}

}  // namespace korvane::membersviews
