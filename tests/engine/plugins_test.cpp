// The plug-ins' own rules: which links leave the app, and the service registry.
#include "platform/plugins/api/services.h"
#include "platform/plugins/share/share_stand_in.h"
#include "platform/plugins/url_launcher/qt_url_launcher.h"
#include "platform/plugins/url_launcher/safe_url.h"
#include "tests/support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace korvane::platform;

namespace {

TEST(PluginsTest, OnlySafeLinksAreOpened)
{
    struct Case {
        const char* url;
        bool safe;
    };
    const Case cases[] = {
        {"https://korvane.example/download", true},
        {"https://wa.me/963944123456", true},
        {"https://wa.me/963944123456?text=hi", true},
        {"https://wa.me/+963944abc", false},
        {"http://korvane.example/", false},
        {"https://user:pw@korvane.example/", false},
        {"tel:+963944123456", true},
        {"tel:0944 123", false},
        {"mailto:support@korvane.example", true},
        {"mailto:a@b.example?bcc=x@y.example", false},
        {"mailto:a@b.example?subject=Help", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeExternalUrl(QUrl(QString::fromLatin1(c.url))), c.safe) << c.url;
    }
    QList<QUrl> opened;
    QtUrlLauncher launcher(nullptr, [&](const QUrl& u) {
        opened << u;
        return true;
    });
    EXPECT_FALSE(launcher.launch(QUrl("file:///etc/passwd")));
    EXPECT_TRUE(launcher.launch(QUrl("tel:+963944123456")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("tel:+963944123456")});
}

TEST(PluginsTest, ShareOpensTheFolderOfAnExistingFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("receipt-1.png");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QList<QUrl> opened;
    ShareStandIn share(nullptr, [&](const QUrl& u) {
        opened << u;
        return true;
    });
    EXPECT_TRUE(korvane::test::await(share.shareFile(file, "image/png", "Receipt")));
    EXPECT_FALSE(korvane::test::await(share.shareFile(dir.filePath("missing.png"), "image/png", "")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
}

TEST(PluginsTest, RegistryReplacesAServiceOfTheSameName)
{
    auto* first = new QtUrlLauncher;
    registerService(kUrlLauncherService, first);
    EXPECT_EQ(service<UrlLauncher>(kUrlLauncherService), first);
    auto* second = new QtUrlLauncher;
    registerService(kUrlLauncherService, second);
    EXPECT_EQ(service<UrlLauncher>(kUrlLauncherService), second);
    EXPECT_EQ(service<UrlLauncher>(kShareService), nullptr);
    unregisterService(kUrlLauncherService);
    EXPECT_EQ(findService(kUrlLauncherService), nullptr);
}

}  // namespace
