// The members list screen's rows, optional chips and body states.
#include "app/members/views/members_list.h"

#include <gtest/gtest.h>

namespace korvane::membersviews {
namespace {

members::MemberListItem item(const char* id, const char* number, members::MembershipStatus status,
                             std::optional<qint64> daysLeft = {})
{
    members::MemberListItem i;
    i.member.id = QString::fromLatin1(id);
    i.member.name = QString::fromLatin1(id);
    i.member.membershipNumber = QString::fromLatin1(number);
    i.member.phone = QStringLiteral("+963944123456");
    i.member.gender = db::Gender::m;
    i.member.activity = QStringLiteral("active");
    i.state.status = status;
    i.state.daysLeft = daysLeft;
    return i;
}

frame::GymContext en() { return frame::GymContext(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC")); }

TEST(MembersViewsList, RowSubtitleAndMarks)
{
    auto provisional = item("a", "12", members::MembershipStatus::expiring, 3);
    provisional.member.isProvisionalNumber = true;
    provisional.member.phone = QStringLiteral("  ");
    provisional.member.needsFix = QStringLiteral("phone");
    provisional.member.activity = QStringLiteral("dormant");
    const MemberTileView v = memberTileView(provisional, en(), true);
    EXPECT_EQ(v.subtitle, QStringLiteral("No. \u2066~12\u2069 · 3 days left"));
    EXPECT_TRUE(v.needsFix && v.dormant && v.noPhone);
    EXPECT_EQ(v.chip.value("text").toString(), QStringLiteral("Expiring soon"));

    // Active members never show the days left.
    EXPECT_EQ(memberTileView(item("b", "7", members::MembershipStatus::active, 20), en(), true).subtitle,
              QStringLiteral("No. \u20667\u2069"));
}

TEST(MembersViewsList, OptionalChipsFollowTheListAndStayWhileSelected)
{
    QList<members::MemberListItem> items{item("a", "1", members::MembershipStatus::active)};
    members::MembersFilter f;
    EXPECT_EQ(optionalChips(items, f), (OptionalChips{false, false, false}));
    items[0].member.gender.reset();
    items[0].member.phone.reset();
    EXPECT_EQ(optionalChips(items, f), (OptionalChips{true, true, false}));
    const QList<members::MemberListItem> none;
    EXPECT_EQ(optionalChips(none, f.withGender(members::GenderFilter::none).withDormantOnly(true)),
              (OptionalChips{true, false, true}));
}

TEST(MembersViewsList, BodyStates)
{
    MembersListController list;
    EXPECT_EQ(list.body(), QStringLiteral("loading"));
    list.setList({}, en(), true);
    EXPECT_EQ(list.body(), QStringLiteral("empty"));
    list.setList({item("Zaid", "1", members::MembershipStatus::active), item("adam", "2", members::MembershipStatus::none)},
                 en(), true);
    EXPECT_EQ(list.body(), QStringLiteral("list"));
    EXPECT_EQ(list.tiles().rowCount(), 2);
    list.setStatus(int(members::MemberFilter::expired));  // "Expired" also lists never-subscribed members
    EXPECT_EQ(list.tiles().rowCount(), 1);
    list.setQuery(QStringLiteral("xyz "));
    EXPECT_EQ(list.body(), QStringLiteral("noMatch"));
    EXPECT_EQ(list.noMatchText(), QStringLiteral("Nothing matches “xyz ”. Try part of the name or the last digits of the phone."));
    list.setFailed(true);
    EXPECT_EQ(list.body(), QStringLiteral("failure"));
}

}  // namespace
}  // namespace korvane::membersviews
