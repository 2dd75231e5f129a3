// The sync bar's full re-sync action: busy while it runs, then free again with a message
// however the re-sync ended.
#include "app/database/app_database.h"
#include "app/database/db_error.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/sync/views/sync_views.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QCoroSignal>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace korvane;

namespace {

TEST(SyncBarResync, EndsBusyAndToldHoweverTheResyncEnded)
{
    // end decides how the re-sync finishes, by returning or by throwing. It is called after the
    // gate opens, so a throw comes from a task that has already been suspended once.
    struct Case {
        const char* name;
        std::function<frame::ResyncResult()> end;
        QString message;
    };
    const QString unfinished =
        QStringLiteral("Couldn't finish the re-sync. Check the connection, then tap the sync bar.");
    // The thrown 7 is not a std::exception, so it takes a catch-all to stop it. Both failures must
    // end in the same message, with no database detail in it.
    const Case cases[] = {
        {"done", [] { return frame::ResyncResult{.done = true}; }, QStringLiteral("Re-sync complete.")},
        {"database error",
         []() -> frame::ResyncResult {
             throw db::DbError(db::DbError::Kind::Sqlite, QStringLiteral("disk I/O error"));
         },
         unfinished},
        {"other error", []() -> frame::ResyncResult { throw 7; }, unfinished},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        QObject gate;  // the re-sync waits until its name changes
        // The task uses gate and k by reference, so it must finish within this iteration; waiting
        // below for resyncRunning to turn false sees to that.
        frame::FullResync resync = [&]() -> QCoro::Task<frame::ResyncResult> {
            co_await qCoro(&gate, &QObject::objectNameChanged);
            co_return k.end();
        };
        frame::ProviderContainer c({
            frame::overrideWithObject(
                frame::sharedPreferencesProvider,
                test::await(frame::PreferencesStore::open(dir.filePath(QStringLiteral("prefs.ini"))))),
            frame::overrideWithObject(frame::appDatabaseProvider,
                                      db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")))),
            frame::overrideWithValue(frame::fullResyncProvider, resync),
        });
        // The expected messages are English, so the language is set here instead of being left to
        // the default.
        test::await(c.read(frame::localeProvider).setLocale(QStringLiteral("en")));
        syncviews::SyncStatusBarController bar;
        bar.setContainer(&c);
        QSignalSpy messages(&bar, &syncviews::SyncStatusBarController::message);
        ASSERT_TRUE(bar.canOfferResync());

        // The re-sync stays suspended on the gate, so the busy state can be checked without racing
        // against its end.
        bar.confirmResync();
        EXPECT_TRUE(bar.resyncRunning());
        EXPECT_FALSE(bar.canOfferResync());
        // Qt emits objectNameChanged when the name really changes; here it goes from empty to
        // "go".
        gate.setObjectName(QStringLiteral("go"));
        ASSERT_TRUE(test::spinUntil([&] { return !bar.resyncRunning(); }, 2000));
        EXPECT_TRUE(bar.canOfferResync());
        // Exactly one message is expected, so a failure must not be reported twice.
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).at(0).toString(), k.message);
    }
}

}  // namespace
