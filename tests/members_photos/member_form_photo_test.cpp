// The member form's photo: picking, a failed pick, removal, and the photo an edit starts with.
#include "app/members/views/member_form.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

namespace korvane::membersviews {
namespace {

// Drives a MemberFormController through ports that answer from this struct and record what is
// saved. The port lambdas capture this, so a PhotoForm has to stay where it was built and must not
// be copied or moved. The form is declared last and is therefore destroyed first, while the fields
// its ports use still exist.
struct PhotoForm {
    std::optional<members::MemberDetail> stored;
    // Stands for a cancelled pick until a test replaces it. The port calls it anew at each pick,
    // so it can be swapped after setPorts().
    std::function<std::optional<QString>()> pick = [] { return std::optional<QString>(); };
    QList<members::MemberEditInput> created, updated;
    QString message;
    MemberFormController form;

    PhotoForm()
    {
        MemberFormPorts p;
        // The id is ignored: the form gets whatever edit() put into stored, or nothing if edit()
        // was not called.
        p.load = [this](QString) -> QCoro::Task<std::optional<members::MemberDetail>> {
            std::optional<members::MemberDetail> copy = stored;
            co_return copy;
        };
        // Reports no duplicate, so a save in these tests is not held up by a matching member.
        p.findDuplicate = [](bool, bool, std::optional<QString>, QString,
                             std::optional<QString>) -> QCoro::Task<std::optional<members::DuplicateHit>> {
            co_return std::nullopt;
        };
        p.create = [this](members::MemberEditInput in) -> QCoro::Task<QString> {
            created.append(in);
            co_return QStringLiteral("new-1");
        };
        p.update = [this](QString, members::MemberEditInput in) -> QCoro::Task<void> {
            updated.append(in);
            co_return;
        };
        // The failed-pick test compares the message with its English text, so the language is
        // fixed here.
        p.language = [] { return QStringLiteral("en"); };
        p.country = [] { return QStringLiteral("SY"); };
        p.showMessage = [this](const QString& m) { message = m; };
        p.gymContext = [] {
            return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
        };
        // An exception thrown by pick() is kept in the task and rethrown where the form awaits it,
        // which is how a test makes picking fail.
        p.pickPhoto = [this]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> path = pick();
            co_return path;
        };
        form.setPorts(std::move(p));
    }

    // Opens the form on a stored member with the two given photo paths. The id is set before
    // load(), and load() is awaited, so photoPath() is settled on return. Name and gender are
    // filled in, so a test can save straight away.
    void edit(std::optional<QString> local, std::optional<QString> cached)
    {
        members::MemberDetail d;
        d.member.id = QStringLiteral("m1");
        d.member.name = QStringLiteral("Rami Haddad");
        d.member.gender = db::Gender::m;
        d.member.photoLocalPath = local;
        d.member.photoCachedPath = cached;
        stored = d;
        form.setMemberId(QStringLiteral("m1"));
        test::await(form.load());
    }
};

TEST(MembersPhotosForm, APickedPhotoIsSavedWithTheNewMember)
{
    PhotoForm f;
    f.pick = [] { return std::optional<QString>(QStringLiteral("/docs/members/a.jpg")); };
    test::await(f.form.pickPhoto());
    EXPECT_EQ(f.form.photoPath(), QStringLiteral("/docs/members/a.jpg"));

    // Cancelling the next pick keeps the photo.
    f.pick = [] { return std::optional<QString>(); };
    test::await(f.form.pickPhoto());
    EXPECT_EQ(f.form.photoPath(), QStringLiteral("/docs/members/a.jpg"));

    // A new member starts blank, so name and gender are entered before the save. No member id was
    // set, so the save goes through create and not update.
    f.form.setName(QStringLiteral("Lina"));
    f.form.chooseGender(1);
    test::await(f.form.save());
    ASSERT_EQ(f.created.size(), 1);
    EXPECT_EQ(f.created[0].photoPath, QStringLiteral("/docs/members/a.jpg"));
}

// The exception must end inside pickPhoto(): the await below does not throw, and the user sees the
// form's own message instead of the "disk full" text. The photo shown before the failure stays.
TEST(MembersPhotosForm, AFailedPickShowsItsMessageAndKeepsThePhoto)
{
    PhotoForm f;
    f.edit(std::nullopt, QStringLiteral("/docs/member_photos/m1-5.jpg"));
    f.pick = []() -> std::optional<QString> { throw std::runtime_error("disk full"); };
    test::await(f.form.pickPhoto());
    EXPECT_EQ(f.message, QStringLiteral("Couldn't save the photo. Try again or continue without it."));
    EXPECT_EQ(f.form.photoPath(), QStringLiteral("/docs/member_photos/m1-5.jpg"));
}

// With both paths present the local one wins, with just the cached one that is shown, and with
// neither the path is an empty string.
TEST(MembersPhotosForm, AnEditStartsWithTheLocalPhotoElseTheCachedOne)
{
    struct Case {
        std::optional<QString> local, cached;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("/docs/members/a.jpg"), QStringLiteral("/docs/member_photos/m1-5.jpg"),
         QStringLiteral("/docs/members/a.jpg")},
        {std::nullopt, QStringLiteral("/docs/member_photos/m1-5.jpg"), QStringLiteral("/docs/member_photos/m1-5.jpg")},
        {std::nullopt, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        // A fresh form for each case, so a photo left from the case before cannot make the next
        // one pass.
        PhotoForm f;
        f.edit(c.local, c.cached);
        EXPECT_EQ(f.form.photoPath(), c.shown);
    }
}

// Removal has two faces: the form shows an empty path, while the saved input carries nullopt
// rather than an empty string. The save goes to update because edit() set a member id.
TEST(MembersPhotosForm, RemovingThePhotoSavesNone)
{
    PhotoForm f;
    f.edit(std::nullopt, QStringLiteral("/docs/member_photos/m1-5.jpg"));
    f.form.removePhoto();
    EXPECT_EQ(f.form.photoPath(), QString());
    test::await(f.form.save());
    ASSERT_EQ(f.updated.size(), 1);
    EXPECT_EQ(f.updated[0].photoPath, std::nullopt);
}

}  // namespace
}  // namespace korvane::membersviews
