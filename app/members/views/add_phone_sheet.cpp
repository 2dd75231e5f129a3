/*
 * Saves a typed phone number on one member, then hands over to the card step. setCheckin or setUp
 * supplies the member, the ports and the two callbacks; setPhone takes the text, and saveNow
 * starts the coroutine that checks it, re-reads the row, writes the edit and asks for the card.
 * busy_ and saved_ guard that coroutine, so a second press during a save or after a successful one
 * does nothing. The form may be destroyed at any co_await, so the coroutine works on copies and
 * touches the form only through a QPointer.
 */
#include "app/members/views/add_phone_sheet.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/gym_context.h"
#include "app/frame/texts.h"
#include "app/members/core/phone_number.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_controller.h"
#include "app/server/api_error.h"

namespace korvane::membersviews {

namespace {
using frame::AppText;
constexpr AppText savedText{"حُفظ الرقم.", "Number saved."};
constexpr AppText promptText{"لا رقم هاتف لهذا العضو. أضفه لتصله بطاقته على واتساب.",
                             "This member has no phone number. Add it to send them their card on WhatsApp."};
constexpr AppText saveAndSend{"حفظ وإرسال البطاقة", "Save and send the card"};
constexpr AppText laterText{"لاحقاً", "Later"};
constexpr AppText sendFromPage{"حُفظ الرقم؛ أرسل البطاقة من صفحة العضو.",
                               "Number saved; send the card from the member's page."};

// Takes the English sample whatever the form's language, isolated so that its digits keep their
// order inside Arabic text.
QString example()
{
    return frame::bidiIsolate(frame::texts::phoneSample.pick(true));
}
}  // namespace

QCoro::Task<std::optional<QString>> cardSendUnanswered(QString, std::function<bool()>)
{
    co_return std::nullopt;
}

const frame::Provider<CardAfterPhoneSaved> cardAfterPhoneSavedProvider{
    "cardAfterPhoneSavedProvider",
    [](frame::ProviderContainer&) { return std::make_unique<CardAfterPhoneSaved>(cardSendUnanswered); }};

AddPhonePorts addPhonePortsOf(frame::ProviderContainer& c)
{
    AddPhonePorts p;
    // The lambdas keep this pointer and read the providers when called, so the container must
    // outlive every copy of the ports, including the one a running save holds.
    frame::ProviderContainer* pc = &c;
    p.reload = [pc](QString id) -> QCoro::Task<std::optional<db::MemberRow>> {
        db::AppDatabase& database = pc->read(members::membersRepositoryProvider).repository().database();
        // A member deleted since the check-in gives no row; the save then falls back to the row
        // the check-in showed.
        const QString sql = QStringLiteral("SELECT * FROM members WHERE id = ? AND deleted_at IS NULL");
        QList<db::SqlValue> args;
        args.append(db::SqlValue(id));
        const QList<db::ResultRow> found = co_await database.customSelect(sql, args);
        if (found.isEmpty()) co_return std::nullopt;
        co_return db::MemberRow::readRow(found.first());
    };
    p.update = [pc](QString id, members::MemberEditInput input) {
        return pc->read(members::membersRepositoryProvider).repository().update(std::move(id), std::move(input));
    };
    p.country = [pc] { return members::deskCountry(pc->read(members::deskSessionProvider).state()); };
    p.language = [pc]() { return pc->read(frame::localeProvider).state(); };
    // Its message waits behind one already shown (the check-in's own, say).
    p.showMessage = [pc](const QString& text) { pc->read(frame::messengerKeyProvider).enqueue(text); };
    p.sendCard = [pc](QString id, std::function<bool()> stillShown) {
        return pc->read(cardAfterPhoneSavedProvider)(std::move(id), std::move(stillShown));
    };
    return p;
}

members::MemberEditInput phoneOnlyEdit(const db::MemberRow& member, QString phoneE164)
{
    // The edit carries the other fields besides the phone: one not copied here would go to the
    // repository with its default value instead of the member's.
    members::MemberEditInput in;
    in.name = member.name;
    in.phone = std::move(phoneE164);
    in.birthDate = member.birthDate;
    in.gender = member.gender;
    in.notes = member.notes;
    // The same choice the repository makes for the current photo, so the two agree.
    in.photoPath = member.photoLocalPath ? member.photoLocalPath : member.photoCachedPath;
    return in;
}

AddPhoneSheetState::AddPhoneSheetState(QObject* parent) : QObject(parent) {}

void AddPhoneSheetState::setCheckin(QObject* checkin)
{
    if (checkin_ == checkin) return;
    checkin_ = checkin;
    auto* c = qobject_cast<CheckinController*>(checkin);
    if (c && c->outcome() && c->outcome()->member) {
        // Held weakly, since a save can finish after the controller is gone.
        QPointer<CheckinController> ctl(c);
        setUp(
            c->outcome()->member->member, c->addPhonePorts(),
            [ctl] {
                if (ctl) ctl->phoneSaved();
            },
            [ctl] {
                if (ctl) ctl->phonePromptSkipped();
            });
        // setUp has already emitted changed(), so the signal below is only for the case without a
        // member.
        return;
    }
    emit changed();
}

// A save already running is not affected, as it holds its own copies of the member, ports and
// callback.
void AddPhoneSheetState::setUp(db::MemberRow member, AddPhonePorts ports, std::function<void()> done,
                               std::function<void()> later)
{
    member_ = std::move(member);
    ports_ = std::move(ports);
    done_ = std::move(done);
    later_ = std::move(later);
    emit changed();
}

// A missing port, or any language other than "en", gives Arabic.
bool AddPhoneSheetState::english() const
{
    return ports_.language && ports_.language() == QLatin1String("en");
}

QString AddPhoneSheetState::country() const
{
    const QString c = ports_.country ? ports_.country() : QString();
    return c.isEmpty() ? QStringLiteral("SY") : c;
}

void AddPhoneSheetState::setPhone(const QString& text)
{
    // The same text keeps the error on show; only a real change clears it.
    if (phone_ == text) return;
    phone_ = text;
    errorText_.clear();
    emit changed();
}

void AddPhoneSheetState::saveNow()
{
    // The pointer goes in as a parameter because the coroutine frame copies parameters, while a
    // capture would die with the temporary lambda at the end of this statement.
    [](AddPhoneSheetState* self) -> QCoro::Task<> { co_await self->sendCardAfterPhoneSaved(); }(this);
}

void AddPhoneSheetState::later()
{
    if (busy_ || !later_) return;
    // Copied first: the callback may lead to this form being destroyed, and later_ with it, while
    // it is still running.
    const auto later = later_;
    later();
}

QCoro::Task<> AddPhoneSheetState::sendCardAfterPhoneSaved()
{
    if (busy_ || saved_) co_return;
    const bool en = english();
    const std::optional<QString> e164 = members::normalizePhoneE164(phone_, country());
    // Nothing has been written and busy_ is not set yet, so the user can correct the text and
    // submit again.
    if (!e164) {
        errorText_ = frame::texts::signInPhoneInvalidPrefix.pick(en) + example() + QStringLiteral(".");
        emit changed();
        co_return;
    }
    busy_ = true;
    errorText_.clear();
    emit changed();

    // What the steps after the save need, taken now: the form may be gone by then.
    QPointer<AddPhoneSheetState> self(this);
    const AddPhonePorts ports = ports_;
    const std::function<void()> done = done_;
    const QString memberId = member_.id;
    const db::MemberRow shown = member_;
    const QString phone = *e164;

    std::exception_ptr error;
    try {
        // Thrown rather than returned, so that a missing port ends in the same error text as a
        // failed read or write.
        if (!ports.update) throw std::logic_error("no members repository");
        // The row as stored now: a rename pulled since the check-in is not undone.
        std::optional<db::MemberRow> current;
        if (ports.reload) current = co_await ports.reload(memberId);
        const members::MemberEditInput edit = phoneOnlyEdit(current ? *current : shown, phone);
        co_await ports.update(memberId, edit);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // busy_ is cleared and saved_ stays false, so the same number can be submitted again; done
        // is not called and the prompt stays open.
        if (self) {
            busy_ = false;
            errorText_ = server::localWriteErrorMessage(en ? QStringLiteral("en") : QStringLiteral("ar"), error);
            emit changed();
        }
        co_return;
    }
    if (self) {
        emit dropFocusRequested();
        saved_ = true;
        busy_ = false;
        emit changed();
    }

    // Stays when the card step gives no answer, throws or is missing. An answer "Sent" would
    // replace it, and an empty answer shows no message.
    QString message = sendFromPage.pick(en);
    // Captures the QPointer, not the form, so the card step can still call it after the form is
    // gone and gets false.
    const std::function<bool()> stillShown = [self] { return !self.isNull(); };
    try {
        if (ports.sendCard) {
            const std::optional<QString> answer = co_await ports.sendCard(memberId, stillShown);
            if (answer) message = *answer;
        }
    } catch (...) {
        // The number is saved either way; the card can be sent from the member's page.
    }
    // Shown even when the form is gone, because the number was saved; done below needs the form
    // alive.
    if (!message.isEmpty() && ports.showMessage) ports.showMessage(message);
    if (self && done) done();
}

QVariantMap AddPhoneSheetState::texts() const
{
    const bool en = english();
    // The hint uses the same sample number as the error for an invalid phone, so the two agree.
    return {{"saved", savedText.pick(en)},
            {"prompt", promptText.pick(en)},
            {"label", frame::texts::phoneNumberLabel.pick(en)},
            {"hint", frame::texts::phoneHintPrefix.pick(en) + example()},
            {"save", saveAndSend.pick(en)},
            {"later", laterText.pick(en)}};
}

}  // namespace korvane::membersviews
