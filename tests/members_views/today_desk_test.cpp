// Today at the desk: counts, the gender line and the merged visit list.
#include "app/members/views/today_desk.h"

#include <gtest/gtest.h>

namespace korvane::membersviews {
namespace {

db::DateTime at(int h, int m) { return db::DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 1), QTime(h, m), Qt::UTC)); }

frame::GymContext ctxOf(const char* lang, frame::DigitSetting digits)
{
    return frame::GymContext(QString::fromLatin1(lang), digits, QStringLiteral("UTC"));
}

TEST(MembersViewsToday, PeopleAndGenderTexts)
{
    const auto en = ctxOf("en", frame::DigitSetting::western);
    struct Case { qint64 count; QString text; };
    for (const Case& c : QList<Case>{{0, "No one came today"}, {1, "1 person today"}, {5, "5 people today"}}) {
        EXPECT_EQ(peopleTodayText(en, c.count, true), c.text);
    }
    EXPECT_EQ(peopleTodayText(ctxOf("ar", frame::DigitSetting::eastern), 3, false), QStringLiteral("حضر ٣ اليوم"));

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
    noon.checkin.overrideReason = QStringLiteral("upcoming");

    db::DailyEntryRow anonymous;
    anonymous.enteredAt = at(10, 5);
    anonymous.amount = 500000;
    db::DailyEntryRow byPhone = anonymous;
    byPhone.enteredAt = at(9, 0);
    byPhone.guestName = QStringLiteral("   ");
    byPhone.guestPhone = QStringLiteral("+963944123456");

    const auto rows = todayEntries({morning, noon}, {anonymous, byPhone}, ctxOf("en", frame::DigitSetting::western), true,
                                   QStringLiteral("SYP"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].title, QStringLiteral("Rami"));
    EXPECT_EQ(rows[0].subtitle, QStringLiteral("12:30"));
    EXPECT_EQ(rows[0].resultLabel, QStringLiteral("Active"));
    EXPECT_TRUE(rows[0].exception);
    EXPECT_EQ(rows[1].title, QStringLiteral("Guest"));
    EXPECT_EQ(rows[1].subtitle, QStringLiteral("10:05 · Drop-in"));
    EXPECT_FALSE(rows[1].trailing.isEmpty());
    EXPECT_EQ(rows[2].title, QStringLiteral("\u2066+963944123456\u2069"));
    EXPECT_EQ(rows[3].resultLabel, QStringLiteral("Expired"));
    EXPECT_FALSE(rows[3].exception);
}

}  // namespace
}  // namespace korvane::membersviews
