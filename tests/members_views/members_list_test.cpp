// The members list screen's rows, optional chips and body states.
#include "app/members/views/members_list.h"

#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/data/members_providers.h"
#include "members_views/english_context.h"
#include "support/async_test.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace korvane::membersviews {
namespace {

// Checks the members list from single tile texts up to a controller following a real database. The
// helpers build members in memory, with the id doubling as the name, and most tests pass them to
// setList() and then change the query, status or dormant filter. Short lists are filtered inside
// the call, so rows can be read at once; with setInlineLimit(0) the work goes to the pool and a
// test has to wait with settle() or spinUntil(). A model tester in fatal mode is attached to the
// rows wherever a controller is used, so a wrongly announced row change stops the run. The last
// tests use temporary files and close the database only after the controller is gone.
db::MemberRow row(const char* id, const char* number)
{
    db::MemberRow m;
    m.id = QString::fromLatin1(id);
    m.name = QString::fromLatin1(id);
    m.membershipNumber = QString::fromLatin1(number);
    m.phone = QStringLiteral("+963944123456");
    m.gender = db::Gender::m;
    m.activity = QStringLiteral("active");
    return m;
}

// Leaves daysLeft unset unless it is given, which is a different state from zero days.
members::MemberListItem item(const db::MemberRow& m, members::MembershipStatus status,
                             std::optional<qint64> daysLeft = {})
{
    members::MembershipState state;
    state.status = status;
    state.daysLeft = daysLeft;
    return members::MemberListItem(m, state);
}

// Shorthand for a member with the defaults of row(): male, with a phone and not dormant, so a test
// only spells out what differs.
members::MemberListItem item(const char* id, const char* number, members::MembershipStatus status,
                             std::optional<qint64> daysLeft = {})
{
    return item(row(id, number), status, daysLeft);
}

using test::en;

TEST(MembersViewsList, RowSubtitleAndMarks)
{
    db::MemberRow m = row("a", "12");
    m.isProvisionalNumber = true;
    // A phone made of spaces counts as missing, so noPhone is expected below although the field
    // has a value.
    m.phone = QStringLiteral("  ");
    m.needsFix = QStringLiteral("phone");
    m.activity = QStringLiteral("dormant");
    const auto provisional = item(m, members::MembershipStatus::expiring, 3);
    const MemberTileView v = memberTileView(provisional, en(), true);
    // The provisional number is marked with a tilde inside the isolate marks, which keep "~12"
    // together in right-to-left text.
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
    // The three flags stand for members without a gender, members without a phone, and dormant
    // members, in that order. This member has both fields and is not dormant, so no chip is
    // needed.
    EXPECT_EQ(optionalChips(items, f), (OptionalChips{false, false, false}));
    db::MemberRow bare = row("a", "1");
    bare.gender.reset();
    bare.phone.reset();
    items[0] = item(bare, members::MembershipStatus::active);
    EXPECT_EQ(optionalChips(items, f), (OptionalChips{true, true, false}));
    const QList<members::MemberListItem> none;
    // With an empty list a chip can only come from the filter itself. Gender "none" and dormant
    // are selected and keep theirs; the phone chip is not selected and goes.
    EXPECT_EQ(optionalChips(none, f.withGender(members::GenderFilter::none).withDormantOnly(true)),
              (OptionalChips{true, false, true}));
}

TEST(MembersViewsList, BodyStates)
{
    MembersListController list;
    // Declared after the controller, so it is destroyed first and never watches a dead model.
    QAbstractItemModelTester checks(&list.tiles(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Before the first list arrives the state is "loading", so that an unread list is not shown as
    // an empty one.
    EXPECT_EQ(list.body(), QStringLiteral("loading"));
    list.setList({}, en(), true);
    EXPECT_EQ(list.body(), QStringLiteral("empty"));
    list.setList(
        {item("Zaid", "1", members::MembershipStatus::active), item("adam", "2", members::MembershipStatus::none)},
        en(), true);
    EXPECT_EQ(list.body(), QStringLiteral("list"));
    EXPECT_EQ(list.tiles().rowCount(), 2);
    // The member with status none stays and the active one goes, which leaves one row.
    list.setStatus(int(members::MemberFilter::expired));  // "Expired" also lists never-subscribed members
    EXPECT_EQ(list.tiles().rowCount(), 1);
    // The trailing space is deliberate: the message below quotes the query as typed, not trimmed.
    list.setQuery(QStringLiteral("xyz "));
    EXPECT_EQ(list.body(), QStringLiteral("noMatch"));
    EXPECT_EQ(list.noMatchText(),
              QStringLiteral("Nothing matches “xyz ”. Try part of the name or the last digits of the phone."));
    // The list and the query are still set, so this also shows that a failure takes precedence
    // over "noMatch".
    list.setFailed(true);
    EXPECT_EQ(list.body(), QStringLiteral("failure"));
}

// Each role of a row gives the value of the same name in its tile, for the row the filter left.
TEST(MembersViewsList, RolesGiveTheTileOfTheFilteredRow)
{
    MembersListController list;
    QAbstractItemModelTester checks(&list.tiles(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    db::MemberRow huda = row("Huda", "8");
    huda.activity = QStringLiteral("dormant");
    huda.needsFix = QStringLiteral("phone");
    huda.photoLocalPath = QStringLiteral("/p/huda.jpg");
    const auto dormant = item(huda, members::MembershipStatus::expiring, 2);
    list.setList({item("Zaid", "1", members::MembershipStatus::active), dormant}, en(), true);
    // Leaves only the second member of the list. Row 0 of the model is then Huda, and a role that
    // indexed the unfiltered list would return Zaid's value.
    list.toggleDormant();
    ASSERT_EQ(list.tiles().rowCount(), 1);
    const QVariantMap want = memberTileView(dormant, en(), true).toMap();
    const QHash<int, QByteArray> roles = list.tiles().roleNames();
    // Equal sizes catch a tile value that has no role; the loop then compares each role's value.
    ASSERT_EQ(roles.size(), want.size());
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        SCOPED_TRACE(it.value().toStdString());
        EXPECT_EQ(list.tiles().data(list.tiles().index(0), it.key()), want.value(QString::fromLatin1(it.value())));
    }
}

// Reads the ids through the model's roles, as a view would, so the result is what is on the screen
// and in which order.
QStringList shownIds(MembersListController& list)
{
    QStringList ids;
    MemberTilesModel& m = list.tiles();
    for (int r = 0; r < m.rowCount(); ++r) ids << m.data(m.index(r), MemberTilesModel::MemberIdRole).toString();
    return ids;
}

// Runs the event loop until no filtering is pending. It returns false on timeout, so callers
// assert on it.
bool settle(MembersListController& list)
{
    return test::spinUntil([&] { return !list.filtering(); }, 10000);
}

// A search or a new list changes the rows by removals and insertions, never by a reset
// (which pulls the rows from under the delegates the view is making): the members at both
// ends that stay keep their rows and get the new texts.
TEST(MembersViewsList, ChangesMoveOnlyTheRowsThatChange)
{
    MembersListController list;
    QAbstractItemModelTester checks(&list.tiles(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&list.tiles(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(&list.tiles(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&list.tiles(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&list.tiles(), &QAbstractItemModel::dataChanged);
    // The first and last row of the spy's latest change; (-1, -1) for none.
    const auto range = [](const QSignalSpy& spy) {
        // rowsRemoved and rowsInserted carry (parent, first, last), so arguments 1 and 2 are the
        // range.
        return spy.isEmpty() ? QPair<int, int>{-1, -1}
                             : QPair<int, int>{spy.last().at(1).toInt(), spy.last().at(2).toInt()};
    };
    const auto active = members::MembershipStatus::active;
    // Dana comes before Dalia on purpose: the expected rows follow the order given here, not the
    // alphabet.
    list.setList({item("Adam", "1", active), item("Badr", "2", active), item("Bassel", "3", active),
                  item("Dana", "4", active), item("Dalia", "5", active)},
                 en(), true);
    EXPECT_EQ(shownIds(list), (QStringList{"Adam", "Badr", "Bassel", "Dana", "Dalia"}));

    struct Step {
        const char* query;
        QStringList rows;
        QPair<int, int> removed, inserted;  // (-1, -1): none
    };
    // Each step starts from the rows the previous one left, so their order matters. From all five,
    // "d" loses only Bassel at row 2; "da" then loses Badr, now at row 1; "xyz" removes the
    // remaining rows 0 to 2; the empty query inserts 0 to 4 again.
    const Step steps[] = {
        {"a", {"Adam", "Badr", "Bassel", "Dana", "Dalia"}, {-1, -1}, {-1, -1}},
        {"d", {"Adam", "Badr", "Dana", "Dalia"}, {2, 2}, {-1, -1}},
        {"da", {"Adam", "Dana", "Dalia"}, {1, 1}, {-1, -1}},
        {"xyz", {}, {0, 2}, {-1, -1}},
        {"", {"Adam", "Badr", "Bassel", "Dana", "Dalia"}, {-1, -1}, {0, 4}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.query);
        // Without clearing, a step that should change nothing would report the range of the step
        // before it.
        removed.clear();
        inserted.clear();
        list.setQuery(QString::fromLatin1(step.query));
        EXPECT_EQ(shownIds(list), step.rows);
        EXPECT_EQ(range(removed), step.removed);
        EXPECT_EQ(range(inserted), step.inserted);
    }

    // A new list: Bassel leaves, Carla comes, Adam's state changes in a kept row.
    removed.clear();
    inserted.clear();
    changed.clear();
    // Adam and Badr stay at the front, Dana and Dalia at the end, so only the middle is replaced:
    // row 2 is removed and row 2 is inserted.
    list.setList({item("Adam", "1", members::MembershipStatus::expired), item("Badr", "2", active),
                  item("Carla", "6", active), item("Dana", "4", active), item("Dalia", "5", active)},
                 en(), true);
    EXPECT_EQ(shownIds(list), (QStringList{"Adam", "Badr", "Carla", "Dana", "Dalia"}));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(range(removed), (QPair<int, int>(2, 2)));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(range(inserted), (QPair<int, int>(2, 2)));
    ASSERT_FALSE(changed.isEmpty());
    // Row 0 was kept, so Adam's new status has to arrive as a data change.
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(list.tiles().data(list.tiles().index(0), MemberTilesModel::ChipRole).toMap().value("text").toString(),
              memberTileView(item("Adam", "1", members::MembershipStatus::expired), en(), true)
                  .chip.value("text")
                  .toString());
    // The spy was never cleared, so this covers every change in the test, the first fill included.
    EXPECT_EQ(resets.count(), 0);
}

// A long list is filtered on the pool; only the result for the newest list and filter
// reaches the screen, and until the first one does the body stays "loading".
TEST(MembersViewsList, LongListsShowOnlyTheNewestResult)
{
    MembersListController list;
    QAbstractItemModelTester checks(&list.tiles(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A limit of zero sends even three members to the pool, so the background path is tested
    // without a long list.
    list.setInlineLimit(0);
    const QList<members::MemberListItem> first{item("Zaid", "1", members::MembershipStatus::active),
                                               item("adam", "2", members::MembershipStatus::none),
                                               item("Adel", "3", members::MembershipStatus::active)};
    list.setList(first, en(), true);
    EXPECT_EQ(list.body(), QStringLiteral("loading"));
    // The event loop has not run since setList(), so the first result cannot have been delivered
    // yet and is certain to be outdated.
    list.setQuery(QStringLiteral("ad"));  // a newer filter while the first one runs
    EXPECT_EQ(list.body(), QStringLiteral("loading"));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(shownIds(list), (QStringList{"adam", "Adel"}));
    // Two filterings were started. The one with the empty query is dropped, the one for "ad" is
    // shown.
    EXPECT_EQ(list.resultsShown(), 1);
    EXPECT_EQ(list.resultsDropped(), 1);
    EXPECT_EQ(list.body(), QStringLiteral("list"));

    // Newer data wins over a filtering still running on the older list; the old rows
    // stay on the screen until then.
    list.setList({item("adamo", "4", members::MembershipStatus::active)}, en(), true);
    // The query "ad" still applies: Hadi matches and Zaid does not. The adamo of the list just
    // replaced would match too, so seeing it would mean an outdated result got through.
    list.setList(
        {item("Zaid", "1", members::MembershipStatus::active), item("Hadi", "5", members::MembershipStatus::active)},
        en(), true);
    // Read before the event loop runs again, so the rows of the previous result must still be
    // there.
    EXPECT_EQ(shownIds(list), (QStringList{"adam", "Adel"}));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(shownIds(list), (QStringList{"Hadi"}));
    EXPECT_EQ(list.resultsShown(), 2);

    // The no-match text names the query of the rows shown.
    list.setStatus(int(members::MemberFilter::frozen));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list.body(), QStringLiteral("noMatch"));
    EXPECT_EQ(list.noMatchText(),
              QStringLiteral("Nothing matches “ad”. Try part of the name or the last digits of the phone."));
    // There is no settle() here: an empty list gives its state at once, even with the inline limit
    // at zero.
    list.setList({}, en(), true);
    EXPECT_EQ(list.body(), QStringLiteral("empty"));
}

// The list follows the database: loaded when followed, again after a committed write.
TEST(MembersViewsList, FollowsWritesToTheMembersTables)
{
    // Declared first so that the directory is removed last, after the database in it has been
    // closed.
    QTemporaryDir dir;
    auto database = db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));
    {
        // This scope ends before the database is closed, because the repository and the list both
        // work on it.
        members::Clock clock = [] { return db::DateTime::nowUtc(); };
        members::MembersRepository repo(*database, [] { return qint64(1); }, clock, 7, {});
        MembersListController list;
        QAbstractItemModelTester checks(&list.tiles(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        list.setInlineLimit(0);
        int loads = 0;
        list.follow(
            *database,
            [&repo, &loads]() {
                // Counts the loads, so the test can tell one reload per write from several.
                ++loads;
                return repo.loadList();
            },
            [] { return en(); }, [] { return true; });
        ASSERT_TRUE(test::spinUntil([&] { return list.body() == QLatin1String("empty"); }, 10000));
        members::MemberEditInput in;
        in.name = QStringLiteral("Sara");
        // The test never asks the list to reload; the committed write alone has to bring the new
        // member in.
        test::await(repo.create(in));
        ASSERT_TRUE(test::spinUntil([&] { return list.body() == QLatin1String("list"); }, 10000));
        EXPECT_EQ(list.tiles().data(list.tiles().index(0), MemberTilesModel::NameRole).toString(),
                  QStringLiteral("Sara"));
        // One load from follow() and one from the write.
        EXPECT_EQ(loads, 2);
    }
    test::await(database->close());
}

// Every text the list gives the screen, the visible rows' texts included.
QStringList shownTexts(MembersListController& list)
{
    QStringList out{list.noMatchText()};
    for (const QVariant& v : list.texts()) out << v.toString();
    // The chips carry their text under "label", while a row's chip below has it under "text".
    for (const QVariantList& chips : {list.statusChips(), list.genderChips()}) {
        for (const QVariant& c : chips) out << c.toMap().value("label").toString();
    }
    MemberTilesModel& m = list.tiles();
    for (int r = 0; r < m.rowCount(); ++r) {
        // The member's name is left out: it is stored data and does not change with the app's
        // language.
        out << m.data(m.index(r), MemberTilesModel::SubtitleRole).toString();
        out << m.data(m.index(r), MemberTilesModel::ChipRole).toMap().value("text").toString();
    }
    return out;
}

// Returns the offending texts instead of a yes or no, so a failed comparison with an empty list
// holds the texts that were wrong.
QStringList withArabic(const QStringList& texts)
{
    // Covers the Arabic block, its supplement and both presentation-form ranges. The pattern is
    // static, so it is compiled once.
    static const QRegularExpression arabic(
        QStringLiteral("[\\x{0600}-\\x{06FF}\\x{0750}-\\x{077F}\\x{FB50}-\\x{FDFF}\\x{FE70}-\\x{FEFF}]"));
    QStringList hits;
    for (const QString& t : texts) {
        if (t.contains(arabic)) hits << t;
    }
    return hits;
}

// The screen as the app opens it: the controller reads the app's language itself. In
// English no Arabic text shows, before the first load, after it, and at once after a
// language change (no reload in between).
TEST(MembersViewsList, EnglishTextsFollowTheAppLanguageAtOnce)
{
    QTemporaryDir dir;
    // The overrides put the preferences and the database in the temporary directory, so the test
    // neither reads nor changes the user's own.
    frame::ProviderContainer c(
        {frame::overrideWithObject(frame::sharedPreferencesProvider,
                                   test::await(frame::PreferencesStore::open(dir.filePath(QStringLiteral("p.ini"))))),
         frame::overrideWithObject(frame::appDatabaseProvider,
                                   db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite"))))});
    // The language is set before the controller exists, so its very first texts must already be
    // English.
    test::await(c.read(frame::localeProvider).setLocale(QStringLiteral("en")));
    members::MemberEditInput in;
    in.name = QStringLiteral("Sara");
    test::await(c.read(members::membersRepositoryProvider).repository().create(in));
    frame::AppScope app(c);
    {
        MembersListController list;
        QAbstractItemModelTester checks(&list.tiles(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        list.setApp(&app);
        // An assertion, because the next checks are about the screen before any row is in; with
        // rows loaded they would test something else.
        ASSERT_EQ(list.body(), QStringLiteral("loading"));
        EXPECT_EQ(withArabic(shownTexts(list)), QStringList());
        EXPECT_EQ(list.texts().value("title").toString(), QStringLiteral("Members"));

        ASSERT_TRUE(test::spinUntil([&] { return list.body() == QLatin1String("list"); }, 10000));
        EXPECT_EQ(withArabic(shownTexts(list)), QStringList());

        test::await(c.read(frame::localeProvider).setLocale(QStringLiteral("ar")));
        // Read directly, without waiting for a condition: the titles must already have changed
        // when setLocale() has finished.
        EXPECT_EQ(list.texts().value("title").toString(), QStringLiteral("الأعضاء"));
        // The rows change as well, so their texts are made anew from the members already held. The
        // prefix is the Arabic form of "No.".
        EXPECT_TRUE(list.tiles()
                        .data(list.tiles().index(0), MemberTilesModel::SubtitleRole)
                        .toString()
                        .startsWith(QStringLiteral("رقم ")));
        test::await(c.read(frame::localeProvider).setLocale(QStringLiteral("en")));
        // Going back to English must leave no Arabic behind in titles, chips or rows.
        EXPECT_EQ(withArabic(shownTexts(list)), QStringList());
    }
    // The controller went out of scope above, so nothing follows the database when it closes.
    test::await(c.read(frame::appDatabaseProvider).close());
}

}  // namespace
}  // namespace korvane::membersviews
