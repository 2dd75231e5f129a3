// Writes a large gym's data into a desk's data folder, signed in, so the program can be
// started on it:
//   korvane-large-data FOLDER [MEMBERS [CHECKINS]] [--token]
// FOLDER becomes KORVANE_PROFILE_DIR (database, preferences); it must hold no database
// yet. With --token the session's token also goes into this machine's secure store
// (a Secret Service must be running), so the app restores the session at start-up.
#include "app/database/app_database.h"
#include "app/frame/preferences_store.h"
#include "app/server/token_store.h"
#include "bench/desk_profile.h"
#include "bench/large_data.h"
#include "platform/plugins/secure_store/keychain_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>

using namespace korvane;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool token = args.removeAll(QStringLiteral("--token")) > 0;
    if (args.isEmpty() || args.size() > 3) {
        std::fprintf(stderr, "usage: korvane-large-data FOLDER [MEMBERS [CHECKINS]] [--token]\n");
        return 2;
    }
    bench::LargeDataSize size;
    // Around today, so that subscriptions run, end soon and have ended as at a real desk.
    size.now = QDateTime::currentMSecsSinceEpoch() * 1000;
    if (args.size() > 1) size.members = args[1].toInt();
    if (args.size() > 2) size.checkins = args[2].toInt();
    if (size.members <= 0 || size.checkins < 0) {
        std::fprintf(stderr, "korvane-large-data: counts must be positive\n");
        return 2;
    }
    const QString folder = QDir(args[0]).absolutePath();
    QDir().mkpath(folder);
    qputenv("KORVANE_PROFILE_DIR", folder.toLocal8Bit());
    const QString file = QDir(folder).filePath(QString::fromLatin1(db::AppDatabase::fileName));
    if (QFile::exists(file)) {
        std::fprintf(stderr, "korvane-large-data: %s exists already\n", qPrintable(file));
        return 1;
    }

    QElapsedTimer t;
    t.start();
    auto database = db::AppDatabase::open(file);
    QCoro::waitFor(database->customSelect(QStringLiteral("SELECT 1")));  // creates the schema
    QCoro::waitFor(bench::saveDeskSession(*database));
    QCoro::waitFor(database->close());
    database.reset();
    bench::writeLargeData(file, size);

    auto prefs = QCoro::waitFor(frame::PreferencesStore::open());
    QCoro::waitFor(bench::saveDeskPreferences(*prefs));
    if (token) {
        platform::KeychainStore store(platform::keychainServiceName());
        QCoro::waitFor(store.write(server::SecureTokenStore::kKey, QString::fromLatin1(bench::kDeskToken)));
    }
    std::printf("%s: %d members, %d subscriptions with their payments, %d check-ins in %.1f s\n", qPrintable(file),
                size.members, 2 * size.members, size.checkins, double(t.elapsed()) / 1000.0);
    return 0;
}
