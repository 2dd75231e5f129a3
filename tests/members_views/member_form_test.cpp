// The member form's save road: checks, the duplicate refusal, create and edit, and a
// failed write that leaves the form usable.
#include "app/members/views/member_form.h"

#include "app/frame/views/calendar_pick.h"

#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace korvane::membersviews {
namespace {

// Drives a MemberFormController through fake ports and checks its save path without a database or
// a screen. The fixture holds what the ports answer from (hit, stored, failWrite) and what they
// record (checks, created, updated, message), so a test sets the first group, awaits save() and
// reads the second. The ports capture the fixture's address, so it must not be moved or copied
// while in use. The controller is declared last and so is destroyed first, while the state its
// ports point to is still alive. A non-empty edit id makes the constructor load a stored member
// before the test body starts.
struct Form {
    std::optional<members::DuplicateHit> hit;
    QList<std::tuple<bool, bool, std::optional<QString>>> checks;
    QList<members::MemberEditInput> created;
    QList<std::pair<QString, members::MemberEditInput>> updated;
    std::optional<members::MemberDetail> stored;
    bool failWrite = false;
    QList<members::MemberListItem> list;
    members::MembersListState members;
    QString message;
    MemberFormController form;

    explicit Form(QString editId = {})
    {
        MemberFormPorts p;
        // A copy: the task would move the member out of the fixture.
        p.load = [this](QString) -> QCoro::Task<std::optional<members::MemberDetail>> {
            std::optional<members::MemberDetail> copy = stored;
            co_return copy;
        };
        p.findDuplicate = [this](bool n, bool ph, std::optional<QString> ex, QString,
                                 std::optional<QString>) -> QCoro::Task<std::optional<members::DuplicateHit>> {
            // Recorded before answering, so a test can tell a check that was never asked (empty
            // list) from one that found nothing.
            checks.append({n, ph, ex});
            co_return hit;
        };
        p.create = [this](members::MemberEditInput in) -> QCoro::Task<QString> {
            // Throws before the append, so a failed write leaves no record and the size of the
            // list counts successful writes only.
            if (failWrite) throw std::runtime_error("disk full");
            created.append(in);
            co_return QStringLiteral("new-1");
        };
        p.update = [this](QString id, members::MemberEditInput in) -> QCoro::Task<void> {
            if (failWrite) throw std::runtime_error("disk full");
            updated.append({id, in});
            co_return;
        };
        p.language = [] { return QStringLiteral("en"); };
        p.country = [] { return QStringLiteral("SY"); };
        p.showMessage = [this](const QString& m) { message = m; };
        // Hands out a pointer to the fixture's own state object, so data put in later with
        // setData() reaches the controller.
        p.membersList = [this] { return &members; };
        p.gymContext = [] {
            return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
        };
        form.setPorts(std::move(p));
        if (!editId.isEmpty()) {
            members::MemberDetail d;
            d.member.id = editId;
            d.member.name = QStringLiteral("Rami Haddad");
            d.member.phone = QStringLiteral("+963944123456");
            d.member.gender = db::Gender::m;
            d.member.needsFix = QStringLiteral("phone");
            // Has to be set before load() below: the fake load ignores the id it is given and
            // copies whatever is stored at that moment.
            stored = d;
            form.setMemberId(editId);
            test::await(form.load());
        }
    }
};

TEST(MembersViewsForm, ChecksBeforeAnything)
{
    Form f;
    test::await(f.form.save());
    EXPECT_EQ(f.form.nameError(), QStringLiteral("Enter the member's name."));
    EXPECT_EQ(f.form.genderError(), QStringLiteral("Choose the gender"));
    EXPECT_EQ(f.form.formError(), QStringLiteral("Check the highlighted fields"));
    // Name and gender are now filled in, which leaves the two-digit phone as the only thing to
    // refuse.
    f.form.setName(QStringLiteral("Lina"));
    f.form.setPhone(QStringLiteral("12"));
    f.form.chooseGender(1);
    test::await(f.form.save());
    // The escapes are Unicode isolate marks. They keep the digit groups in left-to-right order
    // when the sentence around them runs right to left.
    EXPECT_EQ(f.form.phoneError(),
              QStringLiteral(
                  "That phone number isn't valid. Type it as it appears on the phone, like \u20660944 123 456\u2069."));
    // Both refused saves stopped at the form's own checks: neither the duplicate lookup nor the
    // create port was reached.
    EXPECT_TRUE(f.checks.isEmpty());
    EXPECT_TRUE(f.created.isEmpty());
}

// The birth-date picker says what it asks for.
TEST(MembersViewsForm, BirthDatePickerHasATitle)
{
    Form f;
    frame::CalendarPickerModel picker;
    f.form.openBirthDatePicker(&picker);
    EXPECT_EQ(picker.helpText(), QStringLiteral("Date of birth"));
}

TEST(MembersViewsForm, DuplicatePhoneIsRefusedUntilThePhoneChanges)
{
    Form f;
    members::DuplicateHit hit;
    hit.member.id = QStringLiteral("other");
    hit.member.name = QStringLiteral("Sami");
    hit.member.phone = QStringLiteral("+963944123456");
    hit.field = QStringLiteral("phone");
    // The fake returns this hit whatever it is asked, so it keeps refusing until the test resets
    // it.
    f.hit = hit;
    f.form.setName(QStringLiteral("Lina"));
    f.form.setPhone(QStringLiteral("0944 123 456"));
    f.form.chooseGender(1);
    QSignalSpy sheet(&f.form, &MemberFormController::duplicateFound);
    test::await(f.form.save());
    EXPECT_EQ(sheet.count(), 1);
    EXPECT_EQ(f.form.phoneError(), QStringLiteral("This number belongs to another member"));
    EXPECT_EQ(f.form.duplicate().value("other").toString(),
              QStringLiteral("Someone else? Use another number or leave it empty"));
    EXPECT_TRUE(f.created.isEmpty());
    ASSERT_EQ(f.checks.size(), 1);
    // Creating asks about both name and phone, and there is no own id to leave out of the search,
    // hence (true, true, empty).
    EXPECT_EQ(f.checks[0], std::make_tuple(true, true, std::optional<QString>()));

    // Editing the phone drops the kept duplicate at once, before another save.
    f.form.setPhone(QString());
    EXPECT_TRUE(f.form.duplicate().isEmpty());
    f.hit.reset();
    QSignalSpy opened(&f.form, &MemberFormController::openMemberRequested);
    test::await(f.form.save());
    ASSERT_EQ(f.created.size(), 1);
    // An emptied phone field reaches the repository as no value, not as an empty string.
    EXPECT_EQ(f.created[0].phone, std::nullopt);
    EXPECT_EQ(f.created[0].gender, db::Gender::f);
    ASSERT_EQ(opened.count(), 1);
    // The id to open is the one the create port returned.
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("new-1"));
}

TEST(MembersViewsForm, EditChecksOnlyWhatChangedAndFailedWriteKeepsTheForm)
{
    Form f(QStringLiteral("m-1"));
    EXPECT_EQ(f.form.name(), QStringLiteral("Rami Haddad"));
    EXPECT_EQ(f.form.needsFixText(), QStringLiteral("Duplicate number on the server — edit the number to sync"));
    f.form.setNotes(QStringLiteral("back pain"));
    f.failWrite = true;
    test::await(f.form.save());
    ASSERT_EQ(f.checks.size(), 1);
    // Only the notes were changed, so neither name nor phone is looked up again, and the member's
    // own id is passed as the one to exclude.
    EXPECT_EQ(f.checks[0], std::make_tuple(false, false, std::optional<QString>(QStringLiteral("m-1"))));
    // A write that throws must still end the saving state, or the form would stay busy after the
    // error.
    EXPECT_FALSE(f.form.saving());
    EXPECT_EQ(f.form.formError(), QStringLiteral("Couldn't save on this phone. Try again."));

    f.failWrite = false;
    QSignalSpy closed(&f.form, &MemberFormController::closeRequested);
    // Nothing is typed again before this retry: the notes it sends are the ones the form kept
    // through the failure.
    test::await(f.form.save());
    ASSERT_EQ(f.updated.size(), 1);
    EXPECT_EQ(f.updated[0].first, QStringLiteral("m-1"));
    EXPECT_EQ(f.updated[0].second.notes, std::optional<QString>(QStringLiteral("back pain")));
    // The phone was not touched but is still sent, so the update carries the loaded values along
    // with the changed ones.
    EXPECT_EQ(f.updated[0].second.phone, std::optional<QString>(QStringLiteral("+963944123456")));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(f.message, QStringLiteral("Changes saved."));
}

}  // namespace
}  // namespace korvane::membersviews

namespace korvane::membersviews {
namespace {

TEST(MembersViewsForm, NameSuggestionsShowUpToSixAndOpenTheSheetWithoutKeeping)
{
    Form f;
    // Eight matching names against a limit of six, so the cut is visible.
    for (int i = 0; i < 8; ++i) {
        db::MemberRow m;
        m.id = QStringLiteral("s%1").arg(i);
        m.name = QStringLiteral("Rami %1").arg(i);
        m.membershipNumber = QString::number(100 + i);
        f.list.append(members::MemberListItem(m, {}));
    }
    f.members.setData(f.list);
    f.form.setName(QStringLiteral("R"));
    EXPECT_TRUE(f.form.suggestions().isEmpty());  // one letter is not enough
    f.form.setName(QStringLiteral("Rami"));
    const QVariantList s = f.form.suggestions();
    ASSERT_EQ(s.size(), 6);
    // The first suggestion is the first member of the list, numbered 100 + 0.
    EXPECT_EQ(s[0].toMap().value("number").toString(), QStringLiteral("No. \u2066100\u2069"));
    QSignalSpy sheet(&f.form, &MemberFormController::duplicateFound);
    f.form.showSuggestion(QStringLiteral("s2"));
    EXPECT_EQ(sheet.count(), 1);
    EXPECT_EQ(f.form.duplicate().value("title").toString(), QStringLiteral("This name is already registered"));
    // Not kept: the name field shows no duplicate message on save.
    f.form.chooseGender(0);
    test::await(f.form.save());
    // No hit is set in this test, so the fake lookup finds nothing and a name error could only
    // come from the suggestion opened above.
    EXPECT_TRUE(f.form.nameError().isEmpty());
    EXPECT_EQ(f.created.size(), 1);
}

}  // namespace
}  // namespace korvane::membersviews
