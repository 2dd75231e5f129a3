// The push service over a fake platform: banners for messages in front, the permission
// prompt and the message that launched the app; and the desktop's platform.
#include "push_test_support.h"

#include <gtest/gtest.h>

namespace korvane::sync {
namespace {

using frame::UserRole;
using test::message;
using test::PushHarness;

TEST(PushService, BlankMessageInFrontShowsNothingAndStoresNothing)
{
    PushHarness h;
    h.ready(UserRole::owner);
    for (const auto& [title, body] : {std::pair<QString, QString>{}, std::pair<QString, QString>{"  ", "\n\t"}}) {
        emit h.fakePlatform->foregroundMessage(message({{"route", "/members"}}, title, body));
    }
    test::spinFor(20);
    EXPECT_TRUE(h.snacks.isEmpty());
    EXPECT_TRUE(h.stored.isEmpty());

    // Signed out, even a full message shows nothing.
    h.signOut();
    emit h.fakePlatform->foregroundMessage(message({}, "Payment", "Ahmad paid"));
    test::spinFor(20);
    EXPECT_TRUE(h.snacks.isEmpty());
    EXPECT_TRUE(h.stored.isEmpty());
}

TEST(PushService, BannerLastsEightSecondsAndViewOpensTheMessage)
{
    struct Case {
        const char* language;
        QString label;
    };
    for (const Case& lang : {Case{"en", "View"}, Case{"ar", "عرض"}}) {
        PushHarness h;
        test::await(h.c->read(frame::localeProvider).setLocale(lang.language, true));
        h.ready(UserRole::owner);
        const frame::PushMessage m = message({{"route", "/reports"}}, "  Payment  ", " Ahmad paid 5000 ");
        emit h.fakePlatform->foregroundMessage(m);
        ASSERT_EQ(h.snacks.size(), 1) << lang.language;
        const frame::SnackAction& snack = h.snacks.first();
        EXPECT_EQ(snack.title, "Payment");
        EXPECT_EQ(snack.text, "Ahmad paid 5000");
        EXPECT_EQ(snack.actionLabel, lang.label);
        EXPECT_EQ(snack.durationMs, 8000);
        ASSERT_TRUE(test::spinUntil([&] { return h.stored.size() == 1; }));
        EXPECT_EQ(h.stored.first(), m);
        EXPECT_TRUE(h.navigation.isEmpty());
        snack.onAction();
        EXPECT_EQ(h.navigation, QStringList{"go /accounts"});
    }
}

TEST(PushService, PermissionIsAskedOnceUnlessAFreshSignInForcesIt)
{
    // A restored session asks once per installation.
    PushHarness h;
    h.service();
    h.signIn(UserRole::staff);
    ASSERT_TRUE(test::spinUntil([&] { return h.fakePlatform->permissionRequests == 1; }));
    EXPECT_EQ(h.permissionAsked(), std::optional<bool>(true));
    h.signIn(UserRole::staff);  // the session published again, no token registered yet
    test::spinFor(20);
    EXPECT_EQ(h.fakePlatform->permissionRequests, 1);
    // Signed out, then in again: asked again.
    h.signOut();
    h.signIn(UserRole::staff);
    ASSERT_TRUE(test::spinUntil([&] { return h.fakePlatform->permissionRequests == 2; }));
}

TEST(PushService, DesktopPlatformNeverAsks)
{
    PushHarness h(false);
    EXPECT_NE(dynamic_cast<NoPushPlatform*>(&h.c->read(pushPlatformProvider)), nullptr);
    h.service();
    h.signOut();
    h.signIn(UserRole::owner);  // a fresh sign-in would force the prompt
    h.bootstrapDone();
    test::spinFor(50);
    EXPECT_EQ(h.permissionAsked(), std::nullopt);
    EXPECT_EQ(test::await(h.c->read(pushPermissionProvider).future()), PushPermission::unavailable);
}

TEST(PushService, LaunchingMessageOpensOnceStartUpIsDone)
{
    PushHarness h;
    h.c->read(pushPlatformProvider);
    h.fakePlatform->initial = message({{"route", "/members/12"}});
    h.service();
    test::spinFor(20);
    EXPECT_TRUE(h.navigation.isEmpty());
    h.signIn(UserRole::staff);
    h.bootstrapDone();
    EXPECT_EQ(h.navigation, QStringList{"go /members/12"});

    // A message the user opened the app from, while running.
    emit h.fakePlatform->openedMessage(message({{"route", "/members"}}));
    EXPECT_EQ(h.navigation, (QStringList{"go /members/12", "go /members"}));
}

}  // namespace
}  // namespace korvane::sync
