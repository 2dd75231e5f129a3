// App-update state: version texts, status, stored update info, banner; deployment settings.
#include "app/settings/core/app_update.h"
#include "app/settings/core/deployment.h"
#include "server/task_wait.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

using namespace korvane::settings;
using korvane::test::wait;

// Runs the update and deployment code without a server. A pair of version texts is compared by
// number, the comparison yields a status, and the status together with the time of the last
// dismissal decides on the banner. The notifier tests pass their stored state through an in-memory
// preference store that also logs each written key, so they can tell a skipped write from a
// repeated one. The deployment tests check which server addresses are accepted and what is built
// from a settings file, an override or neither.
struct VersionCase {
    const char* a;
    const char* b;
    int expected;  // sign of compareAppVersion(a, b)
};

class VersionCompare : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCompare, ComparesNumbersNotText)
{
    // The function promises a sign and not a size, so the result is reduced to -1, 0 or 1 first: a
    // return of -7 gives 0 - 1 = -1.
    const int r = compareAppVersion(GetParam().a, GetParam().b);
    EXPECT_EQ((r > 0) - (r < 0), GetParam().expected) << GetParam().a << " vs " << GetParam().b;
}

// As text "0.9.3" would sort after "0.9.10"; as numbers 3 < 10 gives -1. A fourth piece and
// anything after - or + do not count, missing pieces are zeros, and a piece that is no number,
// such as "x1", counts as 0, which makes "x1.2.3" equal to "0.2.3".
INSTANTIATE_TEST_SUITE_P(Update, VersionCompare,
                         ::testing::Values(VersionCase{"0.9.3", "0.9.10", -1}, VersionCase{"1.0", "1.0.0", 0},
                                           VersionCase{"1.2.3-beta", "1.2.3+20", 0},
                                           VersionCase{"1.2.3.4", "1.2.3.9", 0}, VersionCase{"x1.2.3", "0.2.3", 0},
                                           VersionCase{"", "0.0.0", 0}, VersionCase{" 2.0.1 ", "2.0.0", 1},
                                           VersionCase{"1.10", "1.9.9", 1}));

TEST(AppUpdate, ParsesPieces)
{
    EXPECT_EQ(parseAppVersion("1.2.3+15"), QVersionNumber(1, 2, 3));
    // QVersionNumber treats 4 and 4.0.0 as different values, so this also proves that the missing
    // pieces are filled with zeros.
    EXPECT_EQ(parseAppVersion("4"), QVersionNumber(4, 0, 0));
    // Parsing keeps the fourth piece although the comparison ignores it, so equality of two parsed
    // values is stricter than a compareAppVersion result of 0.
    EXPECT_EQ(parseAppVersion("1.2.3.4"), QVersionNumber({1, 2, 3, 4}));
    EXPECT_EQ(parseAppVersion("1.a.3"), QVersionNumber(1, 0, 3));
}

TEST(AppUpdate, StatusOfTheRunningVersion)
{
    EXPECT_EQ(updateStatusOf(std::nullopt, "1.0.0"), AppUpdateStatus::none);
    // The first text is the latest version and the second the minimum: 1.0.0 lies between them and
    // may update, 0.9.9 is below the minimum and must.
    const UpdateInfo info{"1.2.0", "1.0.0", "u", {}};
    EXPECT_EQ(updateStatusOf(info, "1.0.0"), AppUpdateStatus::available);
    EXPECT_EQ(updateStatusOf(info, "1.2.0"), AppUpdateStatus::none);
    EXPECT_EQ(updateStatusOf(info, "0.9.9"), AppUpdateStatus::required);
    // The minimum is checked even when nothing newer than the running version is known: 1.0.0
    // equals the latest but is below 1.1.0, so the answer is required, not none.
    EXPECT_EQ(updateStatusOf(UpdateInfo{"1.0.0", "1.1.0", "u", {}}, "1.0.0"), AppUpdateStatus::required);
}

TEST(AppUpdate, BannerAfterThreeDays)
{
    const QDateTime now = QDateTime::fromString("2025-03-05T12:00:00Z", Qt::ISODate);
    EXPECT_TRUE(showUpdateBanner(AppUpdateStatus::available, std::nullopt, now));
    // The pause after a dismissal is three days with the end included: at 71 hours the banner is
    // still hidden, at exactly 72 it is back.
    EXPECT_FALSE(showUpdateBanner(AppUpdateStatus::available, now.addSecs(-71 * 3600), now));
    EXPECT_TRUE(showUpdateBanner(AppUpdateStatus::available, now.addSecs(-72 * 3600), now));
    // Without a dismissal an available update shows the banner, yet the other two statuses keep it
    // hidden even then.
    EXPECT_FALSE(showUpdateBanner(AppUpdateStatus::required, std::nullopt, now));
    EXPECT_FALSE(showUpdateBanner(AppUpdateStatus::none, std::nullopt, now));
    // Unreadable text counts as no dismissal, so a damaged stored value brings the banner back
    // instead of hiding it.
    EXPECT_EQ(dismissedAtFromText(QString("garbage")), std::nullopt);
    EXPECT_EQ(dismissedAtFromText(QString("2025-03-02T12:00:00Z")), now.addDays(-3));
}

namespace {

// Stands in for the preference store. The functions from access() hold a pointer to this object,
// so it has to outlive each notifier built from them. The tests read and fill values directly,
// which leaves no trace in writes.
struct MemoryPrefs {
    QMap<QString, QString> values;
    QStringList writes;
    PreferenceTexts access()
    {
        return PreferenceTexts{[this](const QString& key) -> std::optional<QString> {
                                   if (!values.contains(key)) return std::nullopt;
                                   return values.value(key);
                               },
                               [this](QString key, QString value) -> QCoro::Task<> {
                                   // Logged in call order and before the value is stored, so a
                                   // rewrite of an equal value shows up too.
                                   writes << key;
                                   values.insert(key, value);
                                   co_return;
                               }};
    }
};

const QString kInstaller = QStringLiteral("https://web.example/download/korvane-setup.exe");

}  // namespace

TEST(UpdateInfoNotifier, StartsFromStoredKeys)
{
    MemoryPrefs prefs;
    EXPECT_FALSE(UpdateInfoNotifier(prefs.access(), kInstaller).state().has_value());
    // No address is stored here, so the state takes the installer address given to the
    // constructor; the language of a note comes from the end of its key.
    prefs.values = {{"app_update.latest", "1.3.0"}, {"app_update.min", "1.0.0"}, {"app_update.notes_en", "Faster"}};
    const auto state = UpdateInfoNotifier(prefs.access(), kInstaller).state();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(*state, (UpdateInfo{"1.3.0", "1.0.0", kInstaller, {{"en", "Faster"}}}));
}

TEST(UpdateInfoNotifier, HeadersBeforeAnyMeUseTheInstallerAddress)
{
    MemoryPrefs prefs;
    UpdateInfoNotifier notifier(prefs.access(), kInstaller);
    int changes = 0;
    QObject::connect(&notifier, &UpdateInfoNotifier::changed, [&] { ++changes; });
    wait(notifier.applyVersionHeaders("1.4.0", "1.1.0"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(*notifier.state(), (UpdateInfo{"1.4.0", "1.1.0", kInstaller, {}}));
    // The address is written along with the versions even though the headers did not carry one.
    // There are no notes, hence no notes key.
    EXPECT_EQ(prefs.writes, (QStringList{"app_update.latest", "app_update.min", "app_update.url"}));
    EXPECT_EQ(prefs.values.value("app_update.url"), kInstaller);

    prefs.writes.clear();
    // The same pair again must neither write nor signal, otherwise each answer from the server
    // would cause a change.
    wait(notifier.applyVersionHeaders("1.4.0", "1.1.0"));
    EXPECT_TRUE(prefs.writes.isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST(UpdateInfoNotifier, MeAnswerReplacesEverythingHeadersKeepAddressAndNotes)
{
    MemoryPrefs prefs;
    // A note from an earlier run. Saving new info writes the notes it has and leaves other
    // languages in the store, while the state holds just the new ones.
    prefs.values.insert("app_update.notes_ar", "قديم");
    UpdateInfoNotifier notifier(prefs.access(), kInstaller);
    wait(notifier.save(notifier.fromAppUpdate("2.0.0", "1.0.0", QStringLiteral("https://d/x.exe"), {{"en", "New"}})));
    EXPECT_EQ(prefs.values.value("app_update.url"), QStringLiteral("https://d/x.exe"));
    EXPECT_EQ(prefs.values.value("app_update.notes_en"), QStringLiteral("New"));
    EXPECT_EQ(prefs.values.value("app_update.notes_ar"), QStringLiteral("قديم"));  // never removed
    wait(notifier.applyVersionHeaders("2.1.0", "1.0.0"));
    // Headers bring two versions and nothing else, so the address and the notes of the last full
    // answer are carried over.
    EXPECT_EQ(*notifier.state(), (UpdateInfo{"2.1.0", "1.0.0", "https://d/x.exe", {{"en", "New"}}}));
    EXPECT_EQ(notifier.fromAppUpdate("1", "1", std::nullopt, {}).downloadUrl, kInstaller);
}

TEST(Deployment, AddressRules)
{
    EXPECT_TRUE(isAcceptedServerUrl(QUrl("https://api.gym.example")));
    EXPECT_TRUE(isAcceptedServerUrl(QUrl("http://127.0.0.1:8787")));
    // Plain http is accepted for the whole loopback range, for localhost and for the IPv6
    // loopback, but not for an address in a private network.
    EXPECT_TRUE(isAcceptedServerUrl(QUrl("http://127.4.5.6")));
    EXPECT_TRUE(isAcceptedServerUrl(QUrl("http://localhost:9000")));
    EXPECT_TRUE(isAcceptedServerUrl(QUrl("http://[::1]:8787")));
    EXPECT_FALSE(isAcceptedServerUrl(QUrl("http://api.gym.example")));
    EXPECT_FALSE(isAcceptedServerUrl(QUrl("http://10.0.0.5:8787")));
    EXPECT_FALSE(isAcceptedServerUrl(QUrl("ftp://127.0.0.1")));
    // A user name and password inside the address rule it out, even over https.
    EXPECT_FALSE(isAcceptedServerUrl(QUrl("https://user:pw@api.gym.example")));
}

TEST(Deployment, IniAndOverride)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("deployment.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("api_base_url = https://api.gym.example/\nweb_base_url = https://web.gym.example/any/path\n");
    // Closing flushes the text to disk; fromIni opens the file by its path and could otherwise
    // read it empty.
    f.close();

    const DeploymentSettings s = DeploymentSettings::fromIni(ini, std::nullopt);
    EXPECT_EQ(s.apiBaseUrl, QUrl("https://api.gym.example/api/v1"));
    // The path of the web address is dropped and replaced by the installer's, and the API address
    // above loses its trailing slash before /api/v1 is added.
    EXPECT_EQ(s.installerDownloadUrl(), QStringLiteral("https://web.gym.example/download/korvane-setup.exe"));
    EXPECT_TRUE(s.problem.isEmpty());

    const DeploymentSettings local = DeploymentSettings::fromIni(ini, QStringLiteral("http://127.0.0.1:9999"));
    EXPECT_EQ(local.apiBaseUrl, QUrl("http://127.0.0.1:9999/api/v1"));

    // A refused override does not fall back to the good address in the file: the result has an
    // invalid address and a text in problem.
    const DeploymentSettings refused = DeploymentSettings::fromIni(ini, QStringLiteral("http://api.gym.example"));
    EXPECT_FALSE(refused.apiBaseUrl.isValid());
    EXPECT_FALSE(refused.problem.isEmpty());

    // With no file and no override both addresses point at the local development server, and this
    // is no error for the caller.
    const DeploymentSettings none = DeploymentSettings::fromIni(dir.filePath("missing.ini"), std::nullopt);
    EXPECT_EQ(none.apiBaseUrl, QUrl("http://127.0.0.1:8787/api/v1"));
    EXPECT_EQ(none.installerDownloadUrl(), QStringLiteral("http://127.0.0.1:8787/download/korvane-setup.exe"));
}

TEST(UpdateDismissedAt, StoresUtcAndReadsItBack)
{
    MemoryPrefs prefs;
    prefs.values.insert("app_update.dismissed_at", "not a time");
    UpdateDismissedAtNotifier unreadable(prefs.access());
    EXPECT_FALSE(unreadable.state().has_value());
    // 14:00 at two hours ahead of UTC is stored as 12:00 with a Z. QDateTime compares moments, not
    // their spelling, so the value read back equals the local one.
    const QDateTime local = QDateTime::fromString("2025-03-05T14:00:00+02:00", Qt::ISODate);
    wait(unreadable.set(local));
    EXPECT_EQ(prefs.values.value("app_update.dismissed_at"), QStringLiteral("2025-03-05T12:00:00.000Z"));
    EXPECT_EQ(UpdateDismissedAtNotifier(prefs.access()).state(), local);
}
