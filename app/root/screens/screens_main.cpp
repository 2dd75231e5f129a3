// Renders every location of the app, as a role that may open it, in Arabic and
// English, dark and wide; and the shell of each role light, wide and narrow.
// Usage: korvane-screens OUTPUT_DIR [FILTER]  (run under a display, e.g. xvfb-run)
#include "app/database/db_error.h"
#include "app/frame/frame_providers.h"
#include "app/frame/routes.h"
#include "app/frame/views/theme.h"
#include "app/root/app_startup.h"
#include "app/root/screens/sample_data.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>

using namespace korvane;
using namespace korvane::frame;

namespace {

// The state the guard needs to let a location through.
struct Profile
{
    std::optional<UserRole> role = UserRole::owner;
    bool mustChangePassword = false;
    bool bootstrapDone = true;
    bool onboardingSeen = true;
    bool updateRequired = false;
    bool databaseFails = false;
    int signOutCount = -1;  // >= 0: the sign-out sheet open with that many unsent operations
    QString typed;          // typed into the window then Enter (the barcode reader's keys)
    QString clicked;        // object name of an item clicked once the screen shows
};

class SampleSession : public SessionNotifier
{
public:
    SampleSession(TokenStore& tokens, std::optional<SessionSnapshot> s) : SessionNotifier(tokens), s_(std::move(s)) {}

protected:
    QCoro::Task<std::optional<SessionSnapshot>> restore() override { co_return s_; }

private:
    std::optional<SessionSnapshot> s_;
};

// An object by name anywhere under the item, following the visual tree too (pages
// made by loaders and stacks are not QObject children of the root).
QObject* findNamed(QQuickItem* item, const QString& name)
{
    if (!item) return nullptr;
    if (QObject* o = item->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return o;
    for (QQuickItem* child : item->childItems()) {
        if (QObject* o = findNamed(child, name)) return o;
    }
    return nullptr;
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

QString sampleLocation(const QString& pattern)
{
    QString loc = pattern;
    loc.replace(QStringLiteral("/settings/plans/:id"), QStringLiteral("/settings/plans/12"));
    loc.replace(QStringLiteral(":paymentId"), QStringLiteral("42"));
    loc.replace(QStringLiteral(":id"), QStringLiteral("17"));
    return loc;
}

QString fileStem(const QString& location)
{
    QString s = location.mid(1);
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    return s.isEmpty() ? QStringLiteral("root") : s;
}

Profile profileFor(const QString& pattern)
{
    Profile p;
    if (pattern == QLatin1String("/splash")) {
        p.bootstrapDone = false;
    } else if (pattern == QLatin1String("/onboarding")) {
        p.onboardingSeen = false;
        p.role.reset();
    } else if (pattern == QLatin1String("/login") || pattern.startsWith(QLatin1String("/legal/"))) {
        p.role.reset();
    } else if (pattern == QLatin1String("/change-password")) {
        p.mustChangePassword = true;
    } else if (pattern == QLatin1String("/update-required")) {
        p.updateRequired = true;
    }
    return p;
}

class Renderer
{
public:
    explicit Renderer(QString out) : out_(std::move(out)) {}

    bool render(const QString& location, const Profile& profile, bool arabic, bool dark, QSize size,
                const QString& stem)
    {
        QTemporaryDir profileDir;
        qputenv("KORVANE_PROFILE_DIR", profileDir.path().toLocal8Bit());

        auto prefs = QCoro::waitFor(PreferencesStore::open());
        QCoro::waitFor(prefs->setString(prefkeys::locale, arabic ? QStringLiteral("ar") : QStringLiteral("en")));
        QCoro::waitFor(prefs->setString(prefkeys::themeMode, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        QCoro::waitFor(prefs->setBool(prefkeys::onboardingSeen, profile.onboardingSeen));

        std::optional<SessionSnapshot> session;
        if (profile.role) {
            session = SessionSnapshot{*profile.role, profile.mustChangePassword, QStringLiteral("SYP"),
                                      QStringLiteral("SY")};
        }
        std::vector<ProviderOverride> overrides;
        overrides.push_back(overrideWithObject(sharedPreferencesProvider, std::move(prefs)));
        overrides.push_back(overrideWithValue(
            platformInfoProvider, AppDeviceInfo::fromVersionText(AppDeviceInfo::programVersionText(), "screens")));
        for (auto& b : startupBindings()) overrides.push_back(std::move(b));
        for (auto& b : root::appServiceBindings()) overrides.push_back(std::move(b));
        if (profile.databaseFails) {
            const QString file = profileDir.filePath(QStringLiteral("plovest.sqlite"));
            overrides.push_back(overrideWith(databaseWarmUpProvider, [file](ProviderContainer&) {
                return std::make_unique<DatabaseWarmUp>([file]() -> QCoro::Task<> {
                    throw db::DbUnusable(db::DbUnusable::Reason::newerVersion,
                                         db::DbError(db::DbError::Kind::State,
                                                     QStringLiteral("the database file has schema version 12; "
                                                                    "this app knows 9")),
                                         file);
                    co_return;
                });
            }));
        }
        if (!profile.bootstrapDone && !profile.databaseFails) {
            // Virtual time that never moves: the splash stays on screen.
            overrides.push_back(overrideWith(timerServiceProvider, [](ProviderContainer&) {
                return std::unique_ptr<TimerService>(std::make_unique<FakeTimerService>());
            }));
        }
        overrides.push_back(overrideWith(sessionProvider, [session](ProviderContainer& c) {
            auto s = std::make_unique<SampleSession>(c.read(tokenStoreProvider), session);
            s->startRestore();
            return std::unique_ptr<SessionNotifier>(std::move(s));
        }));
        auto container = std::make_unique<ProviderContainer>(std::move(overrides));
        QCoro::waitFor(root::screens::seedSampleData(*container));
        QCoro::waitFor(container->read(sessionProvider).future());
        container->read(bootstrapDoneProvider).setState(profile.bootstrapDone);
        if (profile.updateRequired) {
            container->read(updateStatusProvider).setState(AppUpdateStatus::required);
        }

        auto view = std::make_unique<QQuickView>();
        view->resize(size);
        auto app = root::showAppRoot(*view, std::move(container), location);
        if (view->status() != QQuickView::Ready) {
            std::printf("FAILED %s: the root view did not load\n", qPrintable(stem));
            return false;
        }
        view->show();
        if (profile.signOutCount >= 0) {
            spin(200);
            if (QObject* sheet = findNamed(view->rootObject(), QStringLiteral("signout-sheet"))) {
                QMetaObject::invokeMethod(sheet, "showCount", Q_ARG(QVariant, profile.signOutCount));
            } else {
                std::printf("FAILED %s: no sign-out sheet\n", qPrintable(stem));
            }
        }
        if (!profile.typed.isEmpty()) {
            spin(400);
            for (const QChar ch : profile.typed) QTest::keyClick(view.get(), ch.toLatin1());
            QTest::keyClick(view.get(), Qt::Key_Return);
        }
        if (!profile.clicked.isEmpty()) {
            spin(400);
            auto* item = qobject_cast<QQuickItem*>(findNamed(view->rootObject(), profile.clicked));
            if (item) {
                const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
            } else {
                std::printf("FAILED %s: no %s\n", qPrintable(stem), qPrintable(profile.clicked));
            }
        }
        spin(profile.databaseFails ? 1200 : profile.bootstrapDone ? 400 : 700);
        const QImage image = view->grabWindow();
        const QString file = QDir(out_).filePath(stem + QStringLiteral(".png"));
        const bool ok = image.save(file);
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
        view.reset();
        app.reset();
        spin(20);
        return ok;
    }

private:
    QString out_;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("KORVANE_REDUCE_MOTION", "1");
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-screens OUTPUT_DIR [FILTER]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(out);

    struct Steps final : root::StartupSteps
    {
        void runApp(std::unique_ptr<ProviderContainer>) override {}
    } steps;
    steps.initBindings();
    Theme::instance()->setReduceMotion(true);

    Renderer r(out);
    int failures = 0;
    const QSize wide(1280, 800), narrow(600, 900);
    for (const RouteEntry& route : routeTable()) {
        const QString location = sampleLocation(route.location);
        if (!filter.isEmpty() && !location.contains(filter)) continue;
        for (const bool arabic : {true, false}) {
            const QString stem =
                QStringLiteral("%1_%2_dark_1280").arg(fileStem(location), arabic ? "ar" : "en");
            failures += !r.render(location, profileFor(route.location), arabic, true, wide, stem);
        }
    }
    const std::pair<UserRole, const char*> roles[] = {
        {UserRole::owner, "owner"}, {UserRole::staff, "staff"}, {UserRole::checkin, "checkin"}};
    for (const auto& [role, name] : roles) {
        const QString location = role == UserRole::checkin ? QStringLiteral("/settings") : QStringLiteral("/members");
        if (!filter.isEmpty() && !QStringLiteral("shell").contains(filter) && !location.contains(filter)) continue;
        Profile p;
        p.role = role;
        for (const bool arabic : {true, false}) {
            for (const QSize size : {wide, narrow}) {
                const QString stem = QStringLiteral("shell-%1_%2_light_%3")
                                         .arg(QLatin1String(name), arabic ? "ar" : "en")
                                         .arg(size.width());
                failures += !r.render(location, p, arabic, false, size, stem);
            }
        }
    }
    // The sign-out sheet with no, one, two and eleven unsent operations.
    for (const int count : {0, 1, 2, 11}) {
        if (!filter.isEmpty() && !QStringLiteral("sign-out").contains(filter)) break;
        for (const bool arabic : {true, false}) {
            Profile p;
            p.signOutCount = count;
            failures += !r.render(QStringLiteral("/settings"), p, arabic, true, wide,
                                  QStringLiteral("sign-out-%1_%2_dark_1280").arg(count).arg(arabic ? "ar" : "en"));
        }
    }
    // The check-in desk at work: results of scans (allowed, allowed without a phone
    // number, expired), today's visits and the drop-in sheet.
    struct DeskScene { const char* name; const char* typed; const char* clicked; };
    const DeskScene scenes[] = {{"checkin-allowed", "101", ""},
                                {"checkin-add-phone", "117", ""},
                                {"checkin-expired", "102", ""},
                                {"checkin-today-sheet", "", "today-button"},
                                {"checkin-dropin-sheet", "", "checkin-dropin"}};
    for (const DeskScene& scene : scenes) {
        if (!filter.isEmpty() && !QLatin1String(scene.name).contains(filter)) continue;
        for (const bool arabic : {true, false}) {
            Profile p;
            p.role = UserRole::staff;
            p.typed = QString::fromLatin1(scene.typed);
            p.clicked = QString::fromLatin1(scene.clicked);
            failures += !r.render(QStringLiteral("/checkin"), p, arabic, true, wide,
                                  QStringLiteral("%1_%2_dark_1280").arg(QLatin1String(scene.name), arabic ? "ar" : "en"));
        }
    }
    // The check-in role's kiosk, and the message when the database cannot be used.
    for (const bool arabic : {true, false}) {
        const char* lang = arabic ? "ar" : "en";
        if (filter.isEmpty() || QStringLiteral("kiosk").contains(filter)) {
            Profile p;
            p.role = UserRole::checkin;
            failures += !r.render(QStringLiteral("/checkin"), p, arabic, true, wide,
                                  QStringLiteral("shell-checkin-kiosk_%1_dark_1280").arg(lang));
        }
        if (filter.isEmpty() || QStringLiteral("startup-failure").contains(filter)) {
            Profile p;
            p.bootstrapDone = false;
            p.databaseFails = true;
            failures += !r.render(QStringLiteral("/splash"), p, arabic, true, wide,
                                  QStringLiteral("startup-failure_%1_dark_1280").arg(lang));
        }
    }
    return failures == 0 ? 0 : 1;
}
