// Today at the desk: counts, the gender line and the merged visit list.
#include "app/members/views/today_desk.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>

namespace korvane::membersviews {
namespace {

// Checks the day's texts and its merged visit list, first through free functions and then through
// a controller's list model. Times are built in UTC on one fixed date and read through a context
// set to UTC, so clock texts such as 12:30 do not depend on the machine. The model test takes
// todayEntries as its reference and compares what the model returns for each role with the
// matching row, so the rules for the rows themselves are proved by the merge test before it.
db::DateTime at(int h, int m)
{
    return db::DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 1), QTime(h, m), Qt::UTC));
}

frame::GymContext ctxOf(const char* lang, frame::DigitSetting digits)
{
    return frame::GymContext(QString::fromLatin1(lang), digits, QStringLiteral("UTC"));
}

TEST(MembersViewsToday, PeopleAndGenderTexts)
{
    const auto en = ctxOf("en", frame::DigitSetting::western);
    struct Case {
        qint64 count;
        QString text;
    };
    for (const Case& c : QList<Case>{{0, "No one came today"}, {1, "1 person today"}, {5, "5 people today"}}) {
        EXPECT_EQ(peopleTodayText(en, c.count, true), c.text);
    }
    EXPECT_EQ(peopleTodayText(ctxOf("ar", frame::DigitSetting::eastern), 3, false), QStringLiteral("حضر ٣ اليوم"));

    // The third number counts people without a set gender. Its part disappears at 0, while a 0 for
    // women still shows, as the Arabic case below proves.
    EXPECT_EQ(genderSplitText(en, {2, 1, 2}, true), QStringLiteral("Men 2 · Women 1 · Not set 2"));
    EXPECT_EQ(genderSplitText(en, {2, 1, 0}, true), QStringLiteral("Men 2 · Women 1"));
    EXPECT_EQ(genderSplitText(ctxOf("ar", frame::DigitSetting::eastern), {1, 0, 1}, false),
              QStringLiteral("رجال ١ · نساء ٠ · غير محدد ١"));
}

TEST(MembersViewsToday, EntriesMergedNewestFirstWithGuestFallbacks)
{
    members::TodayCheckin morning;
    morning.checkin.checkedInAt = at(8, 0);
    morning.checkin.result = db::CheckinResult::expired;
    morning.memberName = QStringLiteral("Rami");
    members::TodayCheckin noon = morning;
    noon.checkin.checkedInAt = at(12, 30);
    noon.checkin.result = db::CheckinResult::allowed;
    // An allowed visit that carries an override reason is what makes the row an exception. The
    // copy taken from morning keeps the name Rami.
    noon.checkin.overrideReason = QStringLiteral("upcoming");

    db::DailyEntryRow anonymous;
    anonymous.enteredAt = at(10, 5);
    anonymous.amount = 500000;
    db::DailyEntryRow byPhone = anonymous;
    byPhone.enteredAt = at(9, 0);
    // A name of blanks counts as no name, so the title falls back to the phone number.
    byPhone.guestName = QStringLiteral("   ");
    byPhone.guestPhone = QStringLiteral("+963944123456");

    // Both lists go in out of order (8:00, 12:30 and 10:05, 9:00) and must come out as 12:30,
    // 10:05, 9:00, 8:00.
    const auto rows = todayEntries({morning, noon}, {anonymous, byPhone}, ctxOf("en", frame::DigitSetting::western),
                                   true, QStringLiteral("SYP"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].title, QStringLiteral("Rami"));
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("12:30"));
    EXPECT_EQ(rows[0].resultLabel, QStringLiteral("Active"));
    EXPECT_TRUE(rows[0].exception);
    EXPECT_EQ(rows[1].title, QStringLiteral("Guest"));
    EXPECT_EQ(rows[1].subtitle, QStringLiteral("10:05 · Drop-in"));
    EXPECT_FALSE(rows[1].trailing.isEmpty());
    // The number sits between direction isolates, which keep its plus sign in front inside
    // right-to-left text.
    EXPECT_EQ(rows[2].title, QStringLiteral("\u2066+963944123456\u2069"));
    EXPECT_EQ(rows[3].resultLabel, QStringLiteral("Expired"));
    EXPECT_FALSE(rows[3].exception);
}

// The screen reads the entries through the controller's list model, one role per text.
TEST(MembersViewsToday, ControllerListsTheEntriesThroughItsModel)
{
    TodayController today;
    auto* model = qobject_cast<TodayEntriesModel*>(today.entries());
    ASSERT_TRUE(model);
    // Attached before the first show, so the tester also watches the signals of both the filling
    // and the emptying.
    QAbstractItemModelTester checks(model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    members::TodayCheckin visit;
    visit.checkin.checkedInAt = at(8, 0);
    visit.checkin.result = db::CheckinResult::expired;
    visit.memberName = QStringLiteral("Rami");
    db::DailyEntryRow guest;
    guest.enteredAt = at(10, 5);
    guest.amount = 500000;
    const auto en = ctxOf("en", frame::DigitSetting::western);
    today.show({visit}, {guest}, en, true, QStringLiteral("SYP"));
    ASSERT_EQ(model->rowCount(), 2);
    const QList<TodayEntry> want = todayEntries({visit}, {guest}, en, true, QStringLiteral("SYP"));
    const QHash<int, QByteArray> roles = model->roleNames();
    for (int row = 0; row < 2; ++row) {
        const QVariantMap map = want[row].toMap();
        // Role names double as the keys of toMap, so a role renamed on one side only fails here.
        for (auto it = roles.begin(); it != roles.end(); ++it) {
            SCOPED_TRACE(it.value().toStdString());
            EXPECT_EQ(model->data(model->index(row), it.key()), map.value(QString::fromLatin1(it.value())));
        }
    }
    EXPECT_TRUE(model->data(model->index(0), TodayEntriesModel::DropInRole).toBool());
    EXPECT_EQ(model->data(model->index(1), TodayEntriesModel::ResultLabelRole).toString(), QStringLiteral("Expired"));

    today.show({}, {}, en, true, QStringLiteral("SYP"));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(today.hasVisits());
}

}  // namespace
}  // namespace korvane::membersviews
