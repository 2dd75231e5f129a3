// The members list, the check-in name search and the member form's suggestions read one
// list of the app: a member who arrives while the screens are open (by a pull or by a
// write at the desk) is found by each of them, short lists searched at once and long
// ones on the thread pool.
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_controller.h"
#include "app/members/views/member_form.h"
#include "app/members/views/members_list.h"
#include "app/sync/engine/pull_pass.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

namespace korvane::membersviews {
namespace {

QStringList foundIds(const CheckinController& screen)
{
    QStringList ids;
    const MemberMatchModel& m = const_cast<CheckinController&>(screen).matchModel();
    for (int r = 0; r < m.rowCount(); ++r) ids << m.data(m.index(r), MemberMatchModel::MemberIdRole).toString();
    return ids;
}

QStringList suggestionIds(const MemberFormController& form)
{
    QStringList ids;
    for (const QVariant& s : form.suggestions()) ids << s.toMap().value("memberId").toString();
    return ids;
}

QStringList listedNames(MembersListController& list)
{
    QStringList names;
    MemberTilesModel& m = list.tiles();
    for (int r = 0; r < m.rowCount(); ++r) names << m.data(m.index(r), MemberTilesModel::NameRole).toString();
    return names;
}

struct ListDesk {
    QTemporaryDir dir;
    frame::ProviderContainer c{
        {frame::overrideWithObject(frame::sharedPreferencesProvider,
                                   test::await(frame::PreferencesStore::open(dir.filePath(QStringLiteral("p.ini"))))),
         frame::overrideWithObject(frame::appDatabaseProvider,
                                   db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite"))))}};
    QString create(const char* name)
    {
        members::MemberEditInput in;
        in.name = QString::fromUtf8(name);
        return test::await(c.read(members::membersRepositoryProvider).repository().create(in));
    }
    // A page of the server's changes holding one member, stored as the sync engine stores it.
    QString pull(const char* name)
    {
        const QString id = QStringLiteral("m-pulled");
        server::PullResponse page;
        page.data.insert(QStringLiteral("members"), {QJsonObject{{"id", id},
                                                                 {"name", QString::fromUtf8(name)},
                                                                 {"membership_number", "1062"},
                                                                 {"joined_at", "2026-03-01T10:00:00Z"},
                                                                 {"updated_at", "2026-03-01T10:00:00Z"}}});
        page.data.insert(QStringLiteral("deleted"), {});
        test::await(sync::storePullPage(c.read(frame::appDatabaseProvider), page, {}, QDateTime::currentDateTimeUtc()));
        return id;
    }
    ~ListDesk() { test::await(c.read(frame::appDatabaseProvider).close()); }
};

TEST(MembersViewsSharedList, AMemberArrivingWhileTheScreensAreOpenIsFoundByEach)
{
    struct Case {
        const char* name;
        qsizetype inlineLimit;  // 0: every search on the pool
        std::function<QString(ListDesk&)> arrive;
    };
    const Case cases[] = {
        {"pulled, searched at once", 2000, [](ListDesk& d) { return d.pull("رنا صالح"); }},
        {"pulled, searched on the pool", 0, [](ListDesk& d) { return d.pull("رنا صالح"); }},
        {"added at the desk, searched on the pool", 0, [](ListDesk& d) { return d.create("رنا صالح"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ListDesk desk;
        test::await(desk.c.read(frame::localeProvider).setLocale(QStringLiteral("en")));
        desk.create("Sara Ali");
        frame::AppScope app(desk.c);
        CheckinController screen;
        screen.setInlineSearchLimit(k.inlineLimit);
        screen.setApp(&app);
        screen.setMode(int(CheckinMode::name));
        screen.setNameQuery(QStringLiteral("رنا"));
        MemberFormController form;
        form.setInlineSearchLimit(k.inlineLimit);
        form.setApp(&app);
        form.setName(QStringLiteral("رنا ص"));
        MembersListController list;
        list.setApp(&app);
        ASSERT_TRUE(test::spinUntil([&] {
            return list.body() == QLatin1String("list") && !screen.searching() && !form.searching()
                   && !screen.nameMessage().isEmpty();
        }));
        EXPECT_EQ(foundIds(screen), QStringList());
        EXPECT_EQ(suggestionIds(form), QStringList());

        const QString id = k.arrive(desk);
        ASSERT_TRUE(test::spinUntil([&] { return foundIds(screen) == QStringList{id}; }, 10000));
        ASSERT_TRUE(test::spinUntil([&] { return suggestionIds(form) == QStringList{id}; }, 10000));
        ASSERT_TRUE(test::spinUntil([&] { return listedNames(list).size() == 2; }, 10000));
        EXPECT_TRUE(screen.nameMessage().isEmpty());

        // The next keystroke searches the new list too.
        screen.setNameQuery(QStringLiteral("صالح"));
        ASSERT_TRUE(test::spinUntil([&] { return !screen.searching(); }));
        EXPECT_EQ(foundIds(screen), QStringList{id});
        screen.screenClosed();
    }
}

// The three screens share one list object: it is loaded once for all of them, and a
// screen opened later shows it without loading it again.
TEST(MembersViewsSharedList, OneLoadServesEveryScreen)
{
    ListDesk desk;
    desk.create("Sara Ali");
    desk.create("Omar");
    frame::AppScope app(desk.c);
    const members::MembersListState& shared = desk.c.read(members::membersListProvider);
    ASSERT_TRUE(test::spinUntil([&] { return shared.hasValue(); }));
    const QList<members::MemberListItem> loaded = shared.value();

    MembersListController list;
    list.setApp(&app);
    EXPECT_EQ(list.body(), QStringLiteral("list"));  // no load in between
    CheckinController screen;
    screen.setApp(&app);
    screen.setNameQuery(QStringLiteral("omar"));
    EXPECT_EQ(foundIds(screen).size(), 1);
    MemberFormController form;
    form.setApp(&app);
    form.setName(QStringLiteral("Sara"));
    EXPECT_EQ(suggestionIds(form).size(), 1);
    test::spinFor(100);
    // Still the very list loaded first: nobody loaded another one.
    EXPECT_TRUE(shared.value().isSharedWith(loaded));
    screen.screenClosed();
}

}  // namespace
}  // namespace korvane::membersviews
