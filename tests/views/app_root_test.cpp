// The root controller: tabs and kiosk by the session's role, tab taps through the
// router, Escape.
#include "app/root/app_root.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/messenger.h"
#include "app/root/service_bindings.h"
#include "app/server/server_providers.h"
#include "platform/plugins/api/secure_store.h"
#include "platform/plugins/api/services.h"
#include "tests/support/async_test.h"
#include "tests/support/fake_secure_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::frame;

namespace {

// A session whose restore gives a snapshot chosen by the test, so a role can be signed in without
// a stored token or a server.
class FixedSession : public SessionNotifier {
public:
    FixedSession(TokenStore& t, std::optional<SessionSnapshot> s) : SessionNotifier(t), s_(std::move(s)) {}

protected:
    QCoro::Task<std::optional<SessionSnapshot>> restore() override { co_return s_; }

private:
    std::optional<SessionSnapshot> s_;
};

// A signed-in app for one role, ready at /checkin once the constructor returns. Members are
// destroyed in reverse order: the controller goes before the container it was built on, and the
// folder with the preferences file goes last.
struct SignedIn {
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<root::AppRootController> app;

    explicit SignedIn(UserRole role)
    {
        auto prefs = test::await(PreferencesStore::open(dir.filePath("p.ini")));
        // Set while prefs is still owned here; the container takes it over in the next statement.
        test::await(prefs->setBool(prefkeys::onboardingSeen, true));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWithObject(sharedPreferencesProvider, std::move(prefs)),
            overrideWith(sessionProvider, [role](ProviderContainer& c) {
                auto s = std::make_unique<FixedSession>(c.read(tokenStoreProvider),
                                                        SessionSnapshot{role, false, "SYP", "SY"});
                // The override replaces the provider's own way of creating the session, so the
                // restore has to be started here, or the wait on future() below would have nothing
                // to finish it.
                s->startRestore();
                return std::unique_ptr<SessionNotifier>(std::move(s));
            })});
        // The restore must be finished before the controller is built, so that the role is known
        // when tabs and the start page are worked out.
        test::await(container->read(sessionProvider).future());
        container->read(bootstrapDoneProvider).setState(true);
        app = std::make_unique<root::AppRootController>(*container);
        app->start("/checkin");
    }
    QString location() const { return app->router()->location(); }
};

QStringList labels(const root::AppRootController& app)
{
    QStringList out;
    for (const QVariant& t : app.tabs()) out << t.toMap().value("label").toString();
    return out;
}

TEST(AppRootTest, TabsAndKioskFollowTheRole)
{
    SignedIn owner(UserRole::owner);
    // Order matters as well as content, because tapTab and selectedTab use positions in this list.
    EXPECT_EQ(labels(*owner.app), (QStringList{"الحضور", "الأعضاء", "الحسابات", "الإعدادات"}));
    EXPECT_FALSE(owner.app->kiosk());

    SignedIn checkin(UserRole::checkin);
    EXPECT_EQ(labels(*checkin.app), (QStringList{"الحضور", "الإعدادات"}));
    EXPECT_TRUE(checkin.app->kiosk());
    // Indexes count the tabs this role can see: 1 is settings here, but members for staff, who
    // have one tab more.
    checkin.app->tapTab(1);
    EXPECT_EQ(checkin.location(), "/settings");
    // Kiosk mode depends on the page as well as the role: it is on at /checkin and ends when the
    // same user opens settings.
    EXPECT_FALSE(checkin.app->kiosk());
    EXPECT_EQ(checkin.app->selectedTab(), 1);
}

TEST(AppRootTest, TabTapsKeepOrResetBranchesAndEscapePops)
{
    SignedIn staff(UserRole::staff);  // tabs: check-in, members, settings
    staff.app->tapTab(1);
    // Pushed on top of /members within that tab's own stack, which is why it can be found again
    // after a visit to settings.
    staff.app->router()->push("/members/5");
    EXPECT_EQ(staff.location(), "/members/5");
    staff.app->tapTab(2);
    EXPECT_EQ(staff.location(), "/settings");
    staff.app->tapTab(1);
    EXPECT_EQ(staff.location(), "/members/5");  // the branch kept its page
    staff.app->tapTab(1);
    EXPECT_EQ(staff.location(), "/members");  // tapping the shown tab resets it

    staff.app->router()->push("/members/7");
    staff.app->escapePressed();
    EXPECT_EQ(staff.location(), "/members");
    staff.app->escapePressed();  // nothing to pop on a tab root
    EXPECT_EQ(staff.location(), "/members");

    // Owner-only pages stay closed to staff.
    staff.app->router()->go("/accounts/expenses");
    // A refused page leads to /checkin; the user does not stay on /members.
    EXPECT_EQ(staff.location(), "/checkin");
}

TEST(AppRootTest, MessagesOfTheContainersMessengerShowAsSnackBars)
{
    SignedIn owner(UserRole::owner);
    // Shown through the container's messenger but read from the single Messenger instance, so this
    // also proves that the two are connected.
    owner.container->read(messengerKeyProvider).show("Saved");
    EXPECT_TRUE(Messenger::instance()->snackVisible());
    EXPECT_EQ(Messenger::instance()->snackText(), "Saved");
    // The instance outlives this test, so a bar left open would still be visible in the next one.
    Messenger::instance()->hideCurrentSnack();
}

// A snack bar with an action, and navigation asked for by code outside the views.
TEST(AppRootTest, ActionSnacksAndNavigationFromOutsideTheViewsReachTheRoot)
{
    SignedIn staff(UserRole::staff);
    Messenger* m = Messenger::instance();
    int runs = 0;
    staff.container->read(messengerKeyProvider)
        .showAction(SnackAction{.title = "Payment",
                                .text = "Ahmad paid",
                                .actionLabel = "View",
                                .onAction = [&] { ++runs; },
                                .durationMs = 8000});
    EXPECT_TRUE(m->snackVisible());
    EXPECT_EQ(m->snackTitle(), "Payment");
    EXPECT_EQ(m->snackText(), "Ahmad paid");
    EXPECT_EQ(m->snackActionLabel(), "View");
    // The first trigger runs the action and closes the bar, so the second finds nothing to run.
    m->triggerSnackAction();
    m->triggerSnackAction();  // the bar is gone: nothing runs twice
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(m->snackVisible());

    // Plain snack bars carry no title and no button, whatever came before.
    staff.container->read(messengerKeyProvider)
        .showAction(SnackAction{
            .title = "T", .text = "x", .actionLabel = "View", .onAction = [&] { ++runs; }, .durationMs = 8000});
    // Replaces the bar with the action before anyone has used it. Title, label and callback must
    // all go with it, or the button of an old message would act on a new one.
    staff.container->read(messengerKeyProvider).show("Saved");
    EXPECT_EQ(m->snackText(), "Saved");
    EXPECT_EQ(m->snackTitle(), "");
    EXPECT_EQ(m->snackActionLabel(), "");
    m->triggerSnackAction();
    // Still 1 from the first bar: the replaced action was never run.
    EXPECT_EQ(runs, 1);
    m->hideCurrentSnack();

    staff.container->read(routerProvider).go("/members/5");
    EXPECT_EQ(staff.location(), "/members/5");
    // The route is found by name and its parameter is put into the path, giving /receipts/p-41.
    staff.container->read(routerProvider).pushNamed("receipt", {{"paymentId", "p-41"}});
    EXPECT_EQ(staff.location(), "/receipts/p-41");
    staff.container->read(routerProvider).go("/accounts");  // the guard still applies
    EXPECT_EQ(staff.location(), "/checkin");
}

TEST(AppRootTest, TheSecureStoreIsThePluginsWhenOneIsPublished)
{
    auto* published = new test::FakeSecureStore;
    published->values.insert("auth.token", "t-1");
    // Published before the container exists, so it is found whether the lookup happens when the
    // bindings are made or at the first read.
    platform::registerService(platform::kSecureStoreService, published);
    {
        // The inner scope destroys the container before the service is unregistered, so nothing in
        // it outlives the registration.
        ProviderContainer c(root::appServiceBindings());
        EXPECT_EQ(test::await(c.read(server::secureStoreProvider).read("auth.token")), std::optional<QString>("t-1"));
        test::await(c.read(server::secureStoreProvider).write("auth.token", "t-2"));
        // The write reaches the published object itself, which shows that the provider passes
        // calls on and does not work on a copy of the values.
        EXPECT_EQ(published->values.value("auth.token"), "t-2");
    }
    // The registration is not tied to the container, so it is removed by hand to keep later tests
    // from picking up this store.
    platform::unregisterService(platform::kSecureStoreService);
}

}  // namespace
