/*
 * Holds the input of the form that adds or edits a member, checks it, and writes it through a set
 * of ports that setApp() binds to the app's providers. An empty member id means a new member;
 * otherwise load() must fill the fields before save() will run. While a name is typed, the members
 * list is searched in the background for people with that name. Saving goes through validate(),
 * then a duplicate check in the store, then the write. duplicate_ is the hit that blocks saving,
 * while sheet_ is the member shown in the sheet, and the two can differ. The coroutines test after
 * each wait that the form still exists and is shown.
 */
#include "app/members/views/member_form.h"

#include "app/frame/app_localizations.h"
#include "app/frame/frame_providers.h"
#include "app/frame/name_rules.h"
#include "app/frame/views/app_scope.h"
#include "app/members/core/phone_number.h"
#include "app/members/data/members_filter.h"
#include "app/members/data/members_providers.h"
#include "app/members/photos/photo_picker.h"
#include "app/members/views/calendar_pick.h"
#include "app/members/views/checkin_rules.h"
#include "app/members/views/members_texts.h"
#include "app/server/api_error.h"

#include <QPointer>

namespace korvane::membersviews {

namespace {
using frame::AppText;
constexpr const AppText& titleNew = texts::newMember;
constexpr AppText titleEdit{"تعديل بيانات العضو", "Edit member"};
constexpr AppText fullName{"الاسم الكامل", "Full name"};
constexpr AppText enterName{"اكتب اسم العضو.", "Enter the member's name."};
constexpr AppText nameTaken{"هذا الاسم مسجّل من قبل", "This name is already registered"};
constexpr AppText phoneTaken{"هذا الرقم مسجّل لعضو آخر", "This number belongs to another member"};
constexpr AppText chooseGenderText{"اختر الجنس", "Choose the gender"};
constexpr const AppText& checkFields = frame::texts::checkHighlightedFields;
constexpr AppText saved{"حُفظت التغييرات.", "Changes saved."};
// The sheet's two ways on: open the member found, or make the new entry differ. The second wording
// depends on which field matched.
constexpr AppText openTheirs{"هو نفسه؟ افتح ملفه", "Same person? Open their profile"};
constexpr AppText otherPhone{"شخص آخر؟ استخدم رقماً آخر أو اترك الرقم فارغاً",
                             "Someone else? Use another number or leave it empty"};
constexpr AppText otherName{"شخص آخر؟ ميّز الاسم مثل إضافة اسم الأب",
                            "Someone else? Make the name distinct, e.g. add the father's name"};
constexpr const AppText& phoneLabel = frame::texts::phoneNumberLabel;
constexpr const AppText& phoneHintPrefix = frame::texts::phoneHintPrefix;
constexpr const AppText& phoneSupport = frame::texts::memberPhoneSupporting;
constexpr AppText genderLabel{"الجنس", "Gender"};
constexpr AppText male{"ذكر", "Male"};
constexpr AppText female{"أنثى", "Female"};
constexpr AppText notesLabel{"ملاحظات (اختياري)", "Notes (optional)"};
constexpr AppText addMember{"إضافة العضو", "Add member"};
constexpr AppText saveText{"حفظ", "Save"};
constexpr AppText birthDateLabel{"تاريخ الميلاد (اختياري)", "Date of birth (optional)"};
constexpr AppText birthDateTitle{"تاريخ الميلاد", "Date of birth"};
constexpr AppText suggestionsTitle{"أعضاء بهذا الاسم", "Members with this name"};
constexpr AppText photoLabel{"صورة العضو", "Member photo"};
constexpr AppText fromGallery{"من المعرض", "From gallery"};
constexpr AppText removePhotoText{"إزالة الصورة", "Remove photo"};
constexpr AppText photoFailed{"تعذّر حفظ الصورة. حاول مرة أخرى أو تابع بدونها.",
                              "Couldn't save the photo. Try again or continue without it."};

// The sample is picked in its English form for both languages and isolated, so that Arabic text
// around it does not reorder the digits.
QString phoneExample()
{
    return frame::bidiIsolate(frame::texts::phoneSample.pick(true));
}
}  // namespace

MemberFormController::MemberFormController(QObject* parent)
    : QObject(parent),
      finder_(kNameSuggestionLimit, [this](const QList<members::MemberListItem>& items, const QList<qsizetype>& hits) {
          // The hits are positions in exactly the list that was searched, so both are replaced
          // together. Reading them against members_ would go wrong, since a newer list may have
          // arrived during the search.
          QList<members::MemberListItem> old = std::exchange(searched_, items);
          hits_ = hits;
          // The old list is handed to the pool for release instead of being destroyed in this
          // callback.
          if (!old.isEmpty()) members::releaseOnPool(std::move(old));
          emit changed();
      })
{
}

// Builds the ports from the providers. The lambdas look their provider up at the moment of the
// call, so they follow the current language, country and repository. Without a container the
// existing ports stay in place.
void MemberFormController::setApp(QObject* app)
{
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    MemberFormPorts p;
    // The reference return type must be written out: a deduced one would drop the reference and
    // ask for a copy of the repository.
    auto repo = [c]() -> members::MembersRepository& {
        return c->read(members::membersRepositoryProvider).repository();
    };
    p.load = [repo](QString id) { return repo().loadDetail(std::move(id)); };
    p.findDuplicate = [repo](bool n, bool ph, std::optional<QString> ex, QString name, std::optional<QString> phone) {
        return repo().findDuplicate(n, ph, std::move(ex), std::move(name), std::move(phone));
    };
    p.create = [repo](members::MemberEditInput in) { return repo().create(std::move(in)); };
    p.update = [repo](QString id, members::MemberEditInput in) { return repo().update(std::move(id), std::move(in)); };
    p.language = [c] { return c->read(frame::localeProvider).state(); };
    p.country = [c] { return frame::gymCountryCode(*c); };
    p.showMessage = [c](const QString& t) { c->read(frame::messengerKeyProvider).show(t); };
    p.membersList = [c]() -> members::MembersListState* { return &c->read(members::membersListProvider); };
    p.gymContext = [c] { return c->read(frame::gymContextProvider).value(); };
    p.pickPhoto = [c]() {
        return c->read(members::photos::photoPickerProvider).pickToFile(members::photos::PictureSource::gallery);
    };
    setPorts(std::move(p));
    // The texts, digits and chips are computed when read, so passing on the signal is enough to
    // refresh them.
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&c->read(frame::localeProvider),
                                                                      &c->read(frame::gymContextProvider)}) {
        connect(n, &frame::Notifier::changed, this, &MemberFormController::changed);
    }
}

// With an empty id the form counts as loaded at once. With an id it stays locked for saving until
// load() succeeds. When the ports are not set yet no load starts here; setPorts() starts it later,
// so the two may come in either order.
void MemberFormController::setMemberId(const QString& id)
{
    if (id_ == id) return;
    id_ = id;
    loaded_ = id_.isEmpty();
    searchSuggestions();  // the member being edited never suggests itself
    emit changed();
    if (!id_.isEmpty() && ports_.load) [](MemberFormController* self) -> QCoro::Task<> { co_await self->load(); }(this);
}

// Can be called again with other ports: the old list is disconnected first, or its changes would
// keep triggering takeMembers() for a list the form no longer uses.
void MemberFormController::setPorts(MemberFormPorts ports)
{
    ports_ = std::move(ports);
    if (membersList_) disconnect(membersList_, nullptr, this, nullptr);
    membersList_ = ports_.membersList ? ports_.membersList() : nullptr;
    if (membersList_) {
        // Every new list (a write here or elsewhere, a pull) suggests again.
        connect(membersList_, &frame::Notifier::changed, this, &MemberFormController::takeMembers);
        // The list may already hold a value, and then no signal would announce it.
        takeMembers();
    }
    emit changed();
    // Catches up on a member id that was set before the ports were there.
    if (!id_.isEmpty() && !loaded_) [](MemberFormController* self) -> QCoro::Task<> { co_await self->load(); }(this);
}

// Without a language port the answer is false, which means Arabic texts.
bool MemberFormController::english() const
{
    return ports_.language && ports_.language() == QLatin1String("en");
}

// Fills the form from the stored member. A failed load and a member not found end alike: the
// fields stay untouched and loaded_ stays false, so save() cannot overwrite the member with an
// empty form.
QCoro::Task<> MemberFormController::load()
{
    if (id_.isEmpty() || !ports_.load) co_return;
    QPointer<MemberFormController> self(this);
    const QString id = id_;
    std::optional<members::MemberDetail> d;
    try {
        d = co_await ports_.load(id);
    } catch (...) {
        d.reset();
    }
    // The first test must be on self: shown_ is a member and may not be read once the controller
    // is gone.
    if (!self || !shown_ || !d) co_return;
    // Kept as the stored state that save() compares with, to see whether the name or the phone was
    // changed.
    loadedRow_ = d->member;
    name_ = d->member.name;
    // Puts the stored number into the form used for typing; normalizedPhone() makes the way back
    // when saving.
    phone_ = members::phoneForInput(d->member.phone, country());
    notes_ = d->member.notes.value_or(QString());
    birthDate_ = d->member.birthDate;
    gender_ = d->member.gender;
    photoPath_ = d->member.photoLocalPath ? d->member.photoLocalPath : d->member.photoCachedPath;
    loaded_ = true;
    // The name was assigned directly and not through setName(), so the search has to be started
    // here.
    searchSuggestions();
    emit changed();
}

// Goes by the loaded row and not by the typed text, so the notice stays while the user corrects
// the field. A value other than "phone" is shown as a name problem.
QString MemberFormController::needsFixText() const
{
    if (!loadedRow_ || !loadedRow_->needsFix) return {};
    return (*loadedRow_->needsFix == QLatin1String("phone") ? texts::fixPhone : texts::fixName).pick(english());
}

void MemberFormController::takeMembers()
{
    // While it loads or after a failed load the last list stays; saving still checks for duplicates.
    if (!membersList_ || !membersList_->hasValue()) return;
    // Swaps the new list in first and then releases the old one, so that members_ is complete
    // before the search starts on it.
    QList<members::MemberListItem> old = std::exchange(members_, membersList_->value());
    if (!old.isEmpty()) members::releaseOnPool(std::move(old));
    searchSuggestions();
}

// Needs at least two characters after trimming: " A " counts as one and searches nothing. Between
// a new search and its result the previous hits stay on show; they still match searched_, so they
// remain valid positions.
void MemberFormController::searchSuggestions()
{
    const QString query = name_.trimmed();
    if (query.size() < 2) {
        // Stops a running search, so that its late result does not bring back suggestions for a
        // name that has since been erased.
        finder_.cancel();
        if (!hits_.isEmpty()) {
            hits_.clear();
            emit changed();
        }
        return;
    }
    finder_.find(members_, query, id_);
}

void MemberFormController::setNameFocused(bool f)
{
    if (nameFocused_ == f) return;
    nameFocused_ = f;
    emit changed();
}

// A new member's form suggests whenever the name is long enough. When editing, the name field must
// also have the focus, since the stored name is there from the start and would otherwise show
// namesakes unasked. While saving nothing is suggested.
QVariantList MemberFormController::suggestions() const
{
    QVariantList out;
    if (saving_ || (editing() && !nameFocused_) || name_.trimmed().size() < 2 || !ports_.gymContext) return out;
    const frame::GymContext ctx = ports_.gymContext();
    const bool en = english();
    for (const qsizetype i : hits_) {
        // The position belongs to searched_, the list the hits came from, and not to the newer
        // members_.
        const members::MemberListItem& item = searched_.at(i);
        out.append(QVariantMap{
            {"memberId", item.id()},
            {"name", item.name()},
            {"number", texts::numberPrefix.pick(en) + frame::bidiIsolate(ctx.localizeDigits(item.membershipNumber()))},
            {"photoPath", item.photoPath()},
            {"chip", statusChipView(item.state.full(), ctx, en).toMap()}});
    }
    return out;
}

// Opens the sheet for a suggestion the user tapped. It sets sheet_ and leaves duplicate_ alone, so
// looking at a namesake puts no error on the name and does not block saving. An id no longer in
// the current list does nothing.
void MemberFormController::showSuggestion(const QString& memberId)
{
    for (const auto& item : std::as_const(members_)) {  // shared with the repository: never detach it
        if (item.text(members::MemberListItem::idText) == memberId) {
            sheet_ = members::DuplicateHit{item.toRow(), QStringLiteral("name")};
            emit changed();
            emit duplicateFound();
            return;
        }
    }
}

// Describes the member in sheet_, whether found by the duplicate check or tapped as a suggestion.
// The matched field selects the title and the advice; the map is empty when there is no sheet.
QVariantMap MemberFormController::duplicate() const
{
    if (!sheet_) return {};
    const auto& shown = sheet_;
    const bool en = english();
    const bool phone = shown->field == QLatin1String("phone");
    const db::MemberRow& other = shown->member;
    return {{"memberId", other.id},
            {"name", other.name},
            {"photoPath", other.photoLocalPath.value_or(other.photoCachedPath.value_or(QString()))},
            {"number", texts::numberPrefix.pick(en) + frame::bidiIsolate(shown->member.membershipNumber)},
            {"title", (phone ? phoneTaken : nameTaken).pick(en)},
            {"open", openTheirs.pick(en)},
            {"other", (phone ? otherPhone : otherName).pick(en)},
            {"field", shown->field}};
}

// Returns nullopt both for an empty field and for a number that cannot be normalized. A caller
// that must tell them apart looks at the trimmed text too, as validate() does.
std::optional<QString> MemberFormController::normalizedPhone() const
{
    const QString t = phone_.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return members::normalizePhoneE164(t, country());
}

void MemberFormController::setName(const QString& text)
{
    name_ = text;
    searchSuggestions();
    emit changed();  // the suggestions follow every change
    // The block is lifted once the name really differs. A change that normalization ignores would
    // find the same member again, so it keeps the error.
    if (duplicate_ && duplicate_->field == QLatin1String("name")
        && !frame::sameNormalizedText(text, duplicate_->member.name)) {
        duplicate_.reset();
        sheet_.reset();
        nameError_.clear();
        emit changed();
    }
}

void MemberFormController::setPhone(const QString& text)
{
    phone_ = text;
    // Compares normalized numbers, so writing the same number in another way does not lift the
    // block, while another, an empty or an invalid one does.
    if (duplicate_ && duplicate_->field == QLatin1String("phone") && duplicate_->member.phone != normalizedPhone()) {
        duplicate_.reset();
        sheet_.reset();
        phoneError_.clear();
        emit changed();
    }
}

// The date is stored as text, and only its digits are localized for display.
QString MemberFormController::birthDateText() const
{
    if (!birthDate_) return {};
    return ports_.gymContext ? ports_.gymContext().localizeDigits(*birthDate_) : *birthDate_;
}

void MemberFormController::setBirthDate(const QString& isoDate)
{
    // An empty text removes the date, so the member is saved without one.
    birthDate_ = isoDate.isEmpty() ? std::nullopt : std::optional<QString>(isoDate);
    emit changed();
}

void MemberFormController::openBirthDatePicker(QObject* pickerModel) const
{
    // An object of another type gives a null pointer here and is ignored.
    if (auto* model = qobject_cast<CalendarPickerModel*>(pickerModel)) {
        model->open(birthDatePick(QDate::currentDate(), birthDate_, birthDateTitle.pick(english())));
    }
}

void MemberFormController::pickPhotoNow()
{
    // Lets a plain call start the coroutine without waiting for it; pickPhoto() does its own
    // checks after the wait.
    [](MemberFormController* self) -> QCoro::Task<> { co_await self->pickPhoto(); }(this);
}

// Three outcomes are kept apart: a failure shows a message, an empty result means nothing was
// picked, and a path replaces the photo. In the first two the photo stays as it was. The path is
// only held here; it reaches the store with save().
QCoro::Task<> MemberFormController::pickPhoto()
{
    if (!ports_.pickPhoto || saving_) co_return;
    QPointer<MemberFormController> self(this);
    std::optional<QString> picked;
    bool failed = false;
    try {
        picked = co_await ports_.pickPhoto();
    } catch (...) {
        failed = true;
    }
    if (!self || !shown_) co_return;
    if (failed) {
        // The photo stays as it was; the member can still be saved.
        if (ports_.showMessage) ports_.showMessage(photoFailed.pick(english()));
        co_return;
    }
    if (!picked) co_return;
    photoPath_ = picked;
    emit changed();
}

void MemberFormController::removePhoto()
{
    if (!photoPath_) return;
    photoPath_.reset();
    emit changed();
}

void MemberFormController::chooseGender(int index)
{
    // Index 0 stores Gender::m and 1 stores Gender::f; any other index, such as -1 for no choice,
    // leaves the gender as it was.
    if (index != 0 && index != 1) return;
    gender_ = index == 0 ? db::Gender::m : db::Gender::f;
    genderError_.clear();
    emit changed();
}

// Works out all three errors before answering, so the user sees every wrong field at once. It asks
// the store nothing: a duplicate counts here only after save() has found it and kept it in
// duplicate_. An empty name outranks a taken one, and an invalid phone outranks a taken one.
bool MemberFormController::validate()
{
    const bool en = english();
    nameError_ = name_.trimmed().isEmpty()                                    ? enterName.pick(en)
                 : (duplicate_ && duplicate_->field == QLatin1String("name")) ? nameTaken.pick(en)
                                                                              : QString();
    phoneError_.clear();
    // An empty phone passes, because the number is optional; text that does not normalize is an
    // error.
    if (!phone_.trimmed().isEmpty() && !normalizedPhone()) {
        phoneError_ = texts::phoneInvalid.pick(en) + phoneExample() + QStringLiteral(".");
    } else if (duplicate_ && duplicate_->field == QLatin1String("phone")) {
        phoneError_ = phoneTaken.pick(en);
    }
    genderError_ = gender_ ? QString() : chooseGenderText.pick(en);
    return nameError_.isEmpty() && phoneError_.isEmpty() && genderError_.isEmpty();
}

void MemberFormController::saveNow()
{
    [](MemberFormController* self) -> QCoro::Task<> { co_await self->save(); }(this);
}

// Runs in a fixed order: local checks, duplicate check, write. Each step that fails returns and
// leaves the input in place for another try.
QCoro::Task<> MemberFormController::save()
{
    if (saving_ || !loaded_ || !ports_.findDuplicate) co_return;
    const bool en = english();
    formError_.clear();
    if (!validate()) {
        formError_ = checkFields.pick(en);
        emit changed();
        co_return;
    }
    emit changed();
    const std::optional<QString> phone = normalizedPhone();
    // An unchanged name or phone is not checked again. A member who already shares a name with
    // someone can thus have just the phone edited: checkName is false and checkPhone is true. For
    // a new member there is no loaded row, so both are true.
    const bool checkName = !loadedRow_ || !frame::sameNormalizedText(name_, loadedRow_->name);
    const bool checkPhone = !loadedRow_ || phone != loadedRow_->phone;
    // Keeps the edited member from being reported as a duplicate of itself.
    const std::optional<QString> exclude = editing() ? std::optional<QString>(id_) : std::nullopt;
    QPointer<MemberFormController> self(this);
    std::optional<members::DuplicateHit> hit;
    std::exception_ptr error;
    const QString nameText = name_;
    try {
        hit = co_await ports_.findDuplicate(checkName, checkPhone, exclude, nameText, phone);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !shown_) co_return;
    if (error) {
        formError_ = server::localWriteErrorMessage(en ? QStringLiteral("en") : QStringLiteral("ar"), error);
        emit changed();
        co_return;
    }
    if (hit) {
        // The hit is stored twice on purpose: duplicate_ blocks saving until the field changes,
        // and sheet_ feeds the sheet. Running validate() again turns the hit into the error under
        // its field.
        duplicate_ = hit;
        sheet_ = hit;
        validate();
        emit changed();
        emit duplicateFound();
        co_return;
    }
    // From here a second save() returns at once, pickPhoto() refuses and the suggestions are
    // hidden.
    saving_ = true;
    emit changed();
    members::MemberEditInput input;
    input.name = name_;
    input.phone = phone;
    input.birthDate = birthDate_;
    input.gender = gender_;
    input.notes = notes_;
    input.photoPath = photoPath_;
    QString newId;
    try {
        if (editing()) {
            const QString id = id_;
            co_await ports_.update(id, input);
        } else {
            newId = co_await ports_.create(input);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || !shown_) co_return;
    if (error) {
        // Nothing was written; the form stays with its input.
        saving_ = false;
        // The lock has been released, so the user can try again; the same text goes to the form
        // and to the message.
        formError_ = server::localWriteErrorMessage(en ? QStringLiteral("en") : QStringLiteral("ar"), error);
        emit changed();
        if (ports_.showMessage) ports_.showMessage(formError_);
        co_return;
    }
    // On success saving_ stays set, so no second save can start while the form is being left. An
    // edit closes the form; a new member's page is opened by the id that create() returned.
    if (editing()) {
        if (ports_.showMessage) ports_.showMessage(saved.pick(en));
        emit closeRequested();
    } else {
        emit openMemberRequested(newId, true);
    }
}

QVariantMap MemberFormController::texts() const
{
    const bool en = english();
    // The title and the save button depend on whether a member is being edited; the other texts
    // are the same for both uses.
    return {{"title", (editing() ? titleEdit : titleNew).pick(en)},
            {"fullName", fullName.pick(en)},
            {"phone", phoneLabel.pick(en)},
            {"phoneHint", phoneHintPrefix.pick(en) + phoneExample()},
            {"phoneSupport", phoneSupport.pick(en)},
            {"gender", genderLabel.pick(en)},
            {"male", male.pick(en)},
            {"female", female.pick(en)},
            {"notes", notesLabel.pick(en)},
            {"save", (editing() ? saveText : addMember).pick(en)},
            {"birthDate", birthDateLabel.pick(en)},
            {"suggestionsTitle", suggestionsTitle.pick(en)},
            {"photo", photoLabel.pick(en)},
            {"fromGallery", fromGallery.pick(en)},
            {"removePhoto", removePhotoText.pick(en)}};
}

}  // namespace korvane::membersviews
