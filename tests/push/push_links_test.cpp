// The one link rule, through the app's opener and the URL launcher plug-in: what is
// refused never reaches the system.
#include "app/settings/core/external_links.h"
#include "push_test_support.h"

#include <gtest/gtest.h>

namespace korvane::settings {
namespace {

struct LinkCase {
    const char* link;
    bool opens;
};

const LinkCase kLinkCases[] = {
    {"https://korvane.example/privacy", true},
    {"https://any.host.example:8443/a?b=c#d", true},
    {"http://127.0.0.1:8787/exports/gym.xlsx", true},
    {"http://localhost/exports/gym.xlsx", true},
    {"http://[::1]:8787/x", true},
    {"http://127.9.9.9/x", true},
    {"http://gym.example/export.xlsx", false},
    {"http://127.0.0.1.evil.example/", false},
    {"http://localhost.evil.example/", false},
    {"https://user:pw@korvane.example/", false},
    {"https:///no-host", false},
    {"tel:+963944000100", true},
    {"tel:0944000100", true},
    {"tel:+963 944", false},
    {"tel:++963944000100", false},
    {"tel:+963944000100;ext=2", false},
    {"mailto:support@korvane.example", true},
    {"mailto:support@korvane.example?subject=Help&body=Hi", true},
    {"mailto:a@korvane.example,b@korvane.example", false},
    {"mailto:a@korvane.example?cc=b@korvane.example", false},
    {"https://wa.me/963944000100?text=Hi%20there", true},
    {"https://wa.me/963944000100", true},
    {"https://wa.me/+963944000100", false},
    {"https://wa.me/settings", false},
    {"https://wa.me/", false},
    {"file:///C:/Windows/system32/calc.exe", false},
    {"javascript:alert(1)", false},
    {"ms-settings:privacy", false},
    {"korvane-admin://reset", false},
    {"smb://host/share", false},
    {"data:text/html,<b>x</b>", false},
    {"https://korvane.example/%zz", false},
    {"not a link at all", false},
    {"", false},
};

TEST(PushLinks, OneRuleBeforeTheLauncher)
{
    test::PushHarness h;
    for (const LinkCase& c : kLinkCases) {
        // One harness serves all the cases, so the list is emptied or the counts below would add
        // up.
        h.launcher->launched.clear();
        const QString link = QString::fromUtf8(c.link);
        EXPECT_EQ(openExternalAddress(*h.c, link), c.opens) << c.link;
        // The return value alone is not enough: a refused link must leave the launcher untouched,
        // and an allowed one must reach it exactly once.
        EXPECT_EQ(h.launcher->launched.size(), c.opens ? 1 : 0) << c.link;
        // The parsed form through the provider answers the same.
        const QUrl url(link, QUrl::StrictMode);
        // Strict parsing turns down texts such as the one with "%zz", and the validity check comes
        // first so that these never reach the provider. The launches were counted above because
        // this opens the link a second time.
        EXPECT_EQ(url.isValid() && h.c->read(openExternalUrlProvider)(url), c.opens) << c.link;
        // And the plug-in's own check agrees.
        EXPECT_EQ(url.isValid() && h.launcher->canLaunch(url), c.opens) << c.link;
    }
}

// With a chat address set, its host takes only the chat path followed by digits.
// "/send/963944000100" opens, while "/send/abc" and "/other" on the same host do not, although
// they are https.
TEST(PushLinks, ChatAddressComesFromTheDeployment)
{
    DeploymentSettings deployment;
    deployment.apiBaseUrl = QUrl("https://api.korvane.example/api/v1");
    deployment.webBaseUrl = QUrl("https://korvane.example");
    deployment.whatsAppChatUrl = QUrl("https://chat.example/send");
    test::PushHarness h(true, deployment);
    const LinkCase cases[] = {
        {"https://chat.example/send/963944000100?text=Hi", true},
        {"https://chat.example/send/abc", false},
        {"https://chat.example/other", false},
        {"https://chat.example/send/963944000100#x", false},
        // Another host is a web page.
        {"https://korvane.example/help", true},
    };
    for (const LinkCase& c : cases) {
        EXPECT_EQ(openExternalAddress(*h.c, QString::fromUtf8(c.link)), c.opens) << c.link;
    }
}

TEST(PushLinks, NoLauncherMeansNotOpened)
{
    test::PushHarness h;
    platform::unregisterService(QString::fromLatin1(platform::kUrlLauncherService));
    // Deletions put off with deleteLater normally wait for the event loop, which is not running
    // here, so they are carried out by hand before the link is tried.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(openExternalAddress(*h.c, "https://korvane.example/"));
}

TEST(PushLinks, DeploymentReadsTheLinkSettings)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("deployment.ini");
    {
        // The inner block ends the life of this object, and its destructor writes the file.
        // Without that, fromIni could read a file that is not there yet.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("api_base_url", "https://api.gym.example");
        s.setValue("web_base_url", "https://www.gym.example/");
        s.setValue("whatsapp_chat_url", "https://chat.gym.example/c/");
    }
    const DeploymentSettings fromFile = DeploymentSettings::fromIni(ini, std::nullopt);
    // The slash at the end of the setting is dropped. The web address loses its own too, so the
    // deletion page below has a single slash before its path.
    EXPECT_EQ(fromFile.whatsAppChatUrl, QUrl("https://chat.gym.example/c"));
    EXPECT_EQ(fromFile.accountDeletionUrl(), "https://www.gym.example/delete-account");
    EXPECT_TRUE(fromFile.problem.isEmpty()) << fromFile.problem.toStdString();

    // An override wins over the file's value. Both are plain http and still accepted, because they
    // point at this machine.
    const DeploymentSettings overridden = DeploymentSettings::fromIni(
        ini, DeploymentSettings::Overrides{
                 .api = std::nullopt, .web = "http://127.0.0.1:9000", .whatsAppChat = "http://localhost:9001/chat"});
    EXPECT_EQ(overridden.accountDeletionUrl(), "http://127.0.0.1:9000/delete-account");
    EXPECT_EQ(overridden.whatsAppChatUrl, QUrl("http://localhost:9001/chat"));

    // No such file exists, so only the override counts. Plain http to another host is refused: the
    // chat address falls back to the default and the problem text names the setting.
    const DeploymentSettings refused = DeploymentSettings::fromIni(
        dir.filePath("missing.ini"),
        DeploymentSettings::Overrides{.api = std::nullopt, .web = std::nullopt, .whatsAppChat = "http://chat.example"});
    EXPECT_EQ(refused.whatsAppChatUrl, QUrl("https://wa.me"));
    EXPECT_TRUE(refused.problem.contains("whatsapp_chat_url")) << refused.problem.toStdString();
}

}  // namespace
}  // namespace korvane::settings
