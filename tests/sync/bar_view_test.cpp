// The sync bar on a real database: saves that stop reaching the disk while the desk
// works are never reported as saved on it.
#include "app/database/app_database.h"
#include "app/database/sync_state.h"
#include "app/frame/frame_providers.h"
#include "app/sync/engine/sync_bindings.h"
#include "app/sync/views/sync_views.h"
#include "support/async_test.h"
#include "support/unusable_database.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

using namespace korvane;

namespace {

TEST(SyncBarView, SavesThatFailAreNeverReportedAsSaved)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("desk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // QTemporaryDir opens its folder to the owner alone. Another user needs 0755 here to pass
    // through it, and 0777 on the desk's folder to write there.
    test::setMode(dir.path(), 0755);
    test::setMode(folder, 0777);
    // The database lambda holds `folder` by reference and the bar below keeps a pointer to this
    // container, so the order of declaration matters: the bar goes first, the folders last.
    frame::ProviderContainer c(
        {frame::overrideWithObject(frame::sharedPreferencesProvider,
                                   test::await(frame::PreferencesStore::open(dir.filePath(QStringLiteral("p.ini"))))),
         frame::overrideWith(frame::appDatabaseProvider, [&](frame::ProviderContainer&) {
             return db::AppDatabase::open(QDir(folder).filePath(QStringLiteral("plovest.sqlite")));
         })});
    test::await(c.read(frame::localeProvider).setLocale(QStringLiteral("en")));
    db::AppDatabase& database = c.read(frame::appDatabaseProvider);
    test::await(db::writeSyncStateValue(database, QStringLiteral("k"), QStringLiteral("1")));
    c.read(sync::onlineProvider).setState(false);
    syncviews::SyncStatusBarController bar;
    bar.setContainer(&c);
    EXPECT_TRUE(bar.text().startsWith(QStringLiteral("Offline — work is saved on this phone")))
        << qPrintable(bar.text());

    // The folder stops taking writes while the desk works.
    test::setMode(folder, 0555);
    {
        // Rights are given up for this one write. They must be back when the block ends, because
        // the later chmod to 0777 needs the folder's owner or root.
        test::PermissionBitsCount bits;
        if (!bits.ok()) {
            // No rights were dropped on this path, so the chmod still works. On Windows ok() is
            // false, so the test ends here.
            test::setMode(folder, 0755);
            test::await(database.close());
            GTEST_SKIP() << "file rights could not be given up";
        }
        EXPECT_THROW(test::await(db::writeSyncStateValue(database, QStringLiteral("k"), QStringLiteral("2"))),
                     db::DbError);
    }
    EXPECT_TRUE(bar.text().startsWith(QStringLiteral("Couldn't save on this phone — restart the app")))
        << qPrintable(bar.text());
    // "Couldn't save on" doesn't contain "saved on", so this catches the offline claim appearing
    // after the failure text.
    EXPECT_FALSE(bar.text().contains(QStringLiteral("saved on this phone")));
    EXPECT_EQ(bar.colorRole(), QStringLiteral("danger"));

    test::setMode(folder, 0777);
    // One write that gets through brings the offline text back, without reopening the database.
    test::await(db::writeSyncStateValue(database, QStringLiteral("k"), QStringLiteral("3")));
    EXPECT_TRUE(bar.text().startsWith(QStringLiteral("Offline — work is saved on this phone")))
        << qPrintable(bar.text());
    test::await(database.close());
}

}  // namespace
