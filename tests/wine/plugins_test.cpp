// What only Windows shows: the session token in the Windows credential store, and a desk
// whose profile folder has an Arabic name (a gym's Windows account may be named so) keeping
// its database, settings and secrets there.
#include "app/database/app_database.h"
#include "app/database/sync_state.h"
#include "app/frame/preferences_store.h"
#include "platform/plugins/secure_store/keychain_store.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QUuid>

using korvane::test::await;

namespace {

// "نادي الأبطال" (the champions' club), under the temporary folder.
QString arabicProfile()
{
    return QDir::temp().filePath(QStringLiteral("korvane-نادي الأبطال-") + QUuid::createUuid().toString(QUuid::Id128));
}

// The variable as the CRT and Windows both see it, wide: qputenv would pass it through
// the ANSI code page, which has no Arabic letters.
void setProfile(const QString& folder)
{
    _wputenv_s(L"KORVANE_PROFILE_DIR", folder.isEmpty() ? L"" : folder.toStdWString().c_str());
}

TEST(WinePluginsTest, TheTokenLivesInTheCredentialStoreOfTheDesksProfile)
{
    const QString profile = arabicProfile();
    setProfile(profile);
    korvane::platform::KeychainStore store(korvane::platform::keychainServiceName());
    EXPECT_TRUE(korvane::platform::keychainServiceName().endsWith(QDir(profile).absolutePath()));
    korvane::platform::KeychainStore otherDesk(QStringLiteral("korvane:") + arabicProfile());

    EXPECT_EQ(await(store.read(QStringLiteral("auth.token"))), std::nullopt);
    await(store.write(QStringLiteral("auth.token"), QStringLiteral("t0ken-ب")));
    EXPECT_EQ(await(store.read(QStringLiteral("auth.token"))), QStringLiteral("t0ken-ب"));
    EXPECT_EQ(await(otherDesk.read(QStringLiteral("auth.token"))), std::nullopt);
    await(store.remove(QStringLiteral("auth.token")));
    EXPECT_EQ(await(store.read(QStringLiteral("auth.token"))), std::nullopt);
    // Removing what is not there is no error.
    await(store.remove(QStringLiteral("auth.token")));
    setProfile({});
}

TEST(WinePluginsTest, DatabaseAndSettingsLiveInAProfileFolderWithAnArabicName)
{
    const QString profile = arabicProfile();
    setProfile(profile);
    {
        auto db = korvane::db::AppDatabase::open();
        await(db->transaction([&](korvane::db::DbExecutor& tx) -> QCoro::Task<void> {
            co_await korvane::db::writeSyncStateValue(tx, QStringLiteral("probe"), QStringLiteral("قيمة"));
        }));
        EXPECT_EQ(await(korvane::db::readSyncStateValue(*db, QStringLiteral("probe"))), QStringLiteral("قيمة"));
        await(db->close());
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(profile).filePath(QStringLiteral("plovest.sqlite"))));
    {
        auto prefs = await(korvane::frame::PreferencesStore::open());
        await(prefs->setString(QStringLiteral("language"), QStringLiteral("ar")));
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(profile).filePath(QStringLiteral("preferences.ini"))));
    auto again = await(korvane::frame::PreferencesStore::open());
    EXPECT_EQ(again->getString(QStringLiteral("language")), QStringLiteral("ar"));
    setProfile({});
    QDir(profile).removeRecursively();
}

}  // namespace
