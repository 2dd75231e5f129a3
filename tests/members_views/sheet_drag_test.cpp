// The visits sheet's height under a drag: 60 % at first, between 25 % and the full
// screen, closed by a drag below the smallest height.
#include "app/members/views/sheet_drag.h"

#include <gtest/gtest.h>

namespace korvane::membersviews {
namespace {

TEST(MembersViewsSheetDrag, HeightFollowsTheDragWithinItsRange)
{
    struct Case {
        const char* name;
        QList<qreal> moves;  // pointer positions below the press, on a 1000 px screen
        qreal fraction;
        bool closes;
    };
    const QList<Case> cases{
        {"up a little", {-200}, 0.8, false},
        {"up past the top", {-900}, 1.0, false},
        {"down a little", {300}, 0.3, false},
        {"down to the smallest", {350}, 0.25, false},
        {"down past the smallest", {100, 400}, 0.25, true},
        {"past the smallest and back", {400, 200}, 0.4, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SheetDrag drag;
        drag.opened();
        EXPECT_DOUBLE_EQ(drag.fraction(), 0.6);
        drag.begin();
        for (qreal dy : k.moves) drag.moveTo(dy, 1000);
        EXPECT_NEAR(drag.fraction(), k.fraction, 1e-9);
        EXPECT_EQ(drag.end(), k.closes);
    }
}

TEST(MembersViewsSheetDrag, EachDragStartsWhereTheLastEndedAndOpeningResets)
{
    SheetDrag drag;
    drag.opened();
    drag.begin();
    drag.moveTo(-300, 1000);
    EXPECT_FALSE(drag.end());
    drag.begin();
    drag.moveTo(100, 1000);
    EXPECT_NEAR(drag.fraction(), 0.8, 1e-9);
    EXPECT_FALSE(drag.end());
    // A move without a press changes nothing.
    drag.moveTo(500, 1000);
    EXPECT_NEAR(drag.fraction(), 0.8, 1e-9);
    drag.opened();
    EXPECT_DOUBLE_EQ(drag.fraction(), 0.6);
}

}  // namespace
}  // namespace korvane::membersviews
