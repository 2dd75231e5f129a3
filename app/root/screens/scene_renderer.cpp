#include "app/root/screens/scene_renderer.h"

#include "app/database/db_error.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/theme.h"
#include "app/root/app_startup.h"
#include "app/root/screens/offline_services.h"
#include "app/root/screens/sample_data.h"
#include "app/root/service_bindings.h"
#include "app/server/server_providers.h"
#include "app/settings/core/update_providers.h"
#include "platform/plugins/api/secure_store.h"
#include "platform/plugins/api/services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest/QTest>

namespace korvane::root::screens {

using namespace frame;

namespace {

// Time that never moves: a timer started under it never fires.
class StoppedTimers final : public TimerService {
public:
    std::unique_ptr<TimerHandle> singleShot(int, std::function<void()>) override { return std::make_unique<Handle>(); }
    std::unique_ptr<TimerHandle> periodic(int, std::function<void()>) override { return std::make_unique<Handle>(); }

private:
    struct Handle final : TimerHandle {
        void cancel() override { active = false; }
        bool isActive() const override { return active; }
        bool active = true;
    };
};

// Pulsing or not, a placeholder on screen means the data has not arrived yet. One
// scrolled out of sight or below the window's edge is not in the picture.
bool showsPlaceholder(QQuickItem* item)
{
    if (!item->isVisible() || item->opacity() <= 0) return false;
    if (qmlTypeName(item).startsWith(QLatin1String("Skeleton")) && !shownRect(item).isEmpty()) return true;
    for (QQuickItem* child : item->childItems()) {
        if (showsPlaceholder(child)) return true;
    }
    return false;
}

// Takes the picture once the screen stops changing: no loading placeholder shown and
// two grabs a moment apart alike, after at least `minimumMs`.
void settle(Rendering& r, int minimumMs)
{
    constexpr int interval = 150;
    QElapsedTimer clock;
    clock.start();
    spin(minimumMs);
    QImage previous;
    while (true) {
        const bool loading = showsPlaceholder(r.view->contentItem());
        if (!loading) {
            QImage grab = r.view->grabWindow();
            if (!previous.isNull() && grab == previous) {
                r.image = std::move(grab);
                return;
            }
            previous = std::move(grab);
        } else {
            previous = QImage();
        }
        if (clock.elapsed() >= settleCapMs) {
            r.unsettled = loading ? QStringLiteral("a loading placeholder still showed after %1 ms").arg(settleCapMs)
                                  : QStringLiteral("the picture still changed after %1 ms").arg(settleCapMs);
            r.image = previous.isNull() ? r.view->grabWindow() : previous;
            return;
        }
        spin(loading ? 50 : interval);
    }
}

}  // namespace

Rendering::~Rendering()
{
    view.reset();
    app.reset();
    spin(20);
}

void prepareRendering()
{
    qputenv("KORVANE_REDUCE_MOTION", "1");
    struct Steps final : StartupSteps {
        void runApp(std::unique_ptr<ProviderContainer>) override {}
    } steps;
    steps.initBindings();
    // The licences page lists what the program registers at start-up.
    steps.registerFontLicences();
    Theme::instance()->setReduceMotion(true);
}

QString qmlTypeName(const QObject* object)
{
    static const QRegularExpression suffix(QStringLiteral("(_QML(TYPE)?_\\d+)+$"));
    QString name = QString::fromLatin1(object->metaObject()->className());
    name.remove(suffix);
    return name;
}

QRectF shownRect(const QQuickItem* item)
{
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (const QQuickWindow* window = item->window()) {
        rect &= QRectF(0, 0, window->width(), window->height());
    }
    for (const QQuickItem* above = item->parentItem(); above && !rect.isEmpty(); above = above->parentItem()) {
        if (above->clip()) rect &= above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
    }
    return rect;
}

QObject* findNamed(QQuickItem* item, const QString& name)
{
    if (!item) return nullptr;
    if (QObject* o = item->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return o;
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name) return child;  // a view's delegates have no QObject parent
        if (QObject* o = findNamed(child, name)) return o;
    }
    return nullptr;
}

// Whether `item` is a view that scrolls up and down (a chart's sideways strip is not).
bool scrollsVertically(const QQuickItem* item)
{
    return item->inherits("QQuickFlickable") && item->property("contentHeight").toReal() > item->height() + 1;
}

// Scrolls the nearest scrolling ancestor so that `item` sits in its middle: a click
// below the fold would otherwise land outside the window.
void scrollIntoView(QQuickItem* item)
{
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!scrollsVertically(p)) continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content) return;
        const qreal y = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
        const qreal room = p->property("contentHeight").toReal() - p->height();
        p->setProperty("contentY", qBound(0.0, y - p->height() / 2, qMax(0.0, room)));
        return;
    }
}

// Brings `item` to the top of the nearest scrolling ancestor (as far as the page goes).
void scrollToTop(QQuickItem* item)
{
    for (QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (!scrollsVertically(p)) continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content) return;
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal room = p->property("contentHeight").toReal() - p->height();
        p->setProperty("contentY", qBound(0.0, y, qMax(0.0, room)));
        return;
    }
}

// The tallest scrolling view shown (the page's own) scrolled to its end; a list makes
// its last rows first.
void scrollToEnd(QQuickItem* root)
{
    QQuickItem* page = nullptr;
    const auto visit = [&](auto&& self, QQuickItem* item) -> void {
        if (!item->isVisible()) return;
        if (item->inherits("QQuickFlickable") && !shownRect(item).isEmpty()
            && (!page || item->height() * item->width() > page->height() * page->width())) {
            page = item;
        }
        for (QQuickItem* child : item->childItems()) self(self, child);
    };
    visit(visit, root);
    if (!page) return;
    for (int i = 0; i < 3; ++i) {
        if (page->inherits("QQuickListView")) {
            QMetaObject::invokeMethod(page, "positionViewAtEnd");
        } else {
            const qreal room = page->property("contentHeight").toReal() - page->height();
            page->setProperty("contentY", qMax(0.0, room));
        }
        spin(100);
    }
}

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

std::unique_ptr<Rendering> renderShot(const Shot& shot)
{
    auto r = std::make_unique<Rendering>();
    const Profile& profile = shot.scene.profile;
    qputenv("KORVANE_PROFILE_DIR", r->profileDir.path().toLocal8Bit());

    auto prefs = QCoro::waitFor(PreferencesStore::open());
    QCoro::waitFor(prefs->setString(prefkeys::locale, shot.arabic ? QStringLiteral("ar") : QStringLiteral("en")));
    QCoro::waitFor(prefs->setString(prefkeys::themeMode,
                                    shot.theme == SceneTheme::dark ? QStringLiteral("dark") : QStringLiteral("light")));
    QCoro::waitFor(prefs->setBool(prefkeys::onboardingSeen, profile.onboardingSeen));

    // The secure-store plug-in a host would register; a fresh one for every rendering.
    platform::registerService(QString::fromLatin1(platform::kSecureStoreService), new MemorySecureStore);

    std::vector<ProviderOverride> overrides;
    overrides.push_back(overrideWithObject(sharedPreferencesProvider, std::move(prefs)));
    overrides.push_back(overrideWithValue(
        platformInfoProvider, AppDeviceInfo::fromVersionText(AppDeviceInfo::programVersionText(), "screens")));
    for (auto& b : startupBindings()) overrides.push_back(std::move(b));
    // The app's own session code restores the sample session (sampleSession below) from
    // the device's copy, as at a real start-up, so every screen and controller that
    // reads the session sees the scene's role.
    for (auto& b : appServiceBindings()) overrides.push_back(std::move(b));
    overrides.push_back(overrideWith(server::apiClientProvider, [](ProviderContainer&) {
        return std::unique_ptr<server::ApiClient>(std::make_unique<UnreachableServer>());
    }));
    if (profile.databaseFails) {
        const QString file = r->profileDir.filePath(QStringLiteral("plovest.sqlite"));
        overrides.push_back(overrideWith(databaseWarmUpProvider, [file](ProviderContainer&) {
            return std::make_unique<DatabaseWarmUp>([file]() -> QCoro::Task<> {
                // The cause a profile folder that cannot be made gives (the Windows desk
                // test compares its screen with this one).
                throw db::DbUnusable(db::DbUnusable::Reason::cannotOpen,
                                     db::DbError(db::DbError::Kind::Open, QStringLiteral("unable to open database file")),
                                     file);
                co_return;
            });
        }));
    }
    if (!profile.bootstrapDone && !profile.databaseFails) {
        // Time that never moves: the splash stays on screen.
        overrides.push_back(overrideWith(timerServiceProvider, [](ProviderContainer&) {
            return std::unique_ptr<TimerService>(std::make_unique<StoppedTimers>());
        }));
    }
    auto container = std::make_unique<ProviderContainer>(std::move(overrides));
    const bool arabicGym = shot.arabicGym.value_or(shot.arabic);
    if (profile.role) {
        QCoro::waitFor(seedSampleSession(*container, *profile.role, profile.mustChangePassword, arabicGym));
    }
    QCoro::waitFor(seedSampleData(*container, arabicGym));
    QCoro::waitFor(container->read(sessionProvider).future());
    // After the session: its gym's own digit style was applied as it was restored.
    if (profile.easternDigits) {
        QCoro::waitFor(container->read(digitStyleProvider).setDigitStyle(DigitSetting::eastern));
    }
    container->read(bootstrapDoneProvider).setState(profile.bootstrapDone);
    if (profile.updateRequired || profile.updateAvailable) {
        // What the server said of newer versions, as the banner and the update page show it.
        const QString latest = profile.updateRequired ? QStringLiteral("1.0.0") : QStringLiteral("0.9.4");
        const QString min = profile.updateRequired ? QStringLiteral("1.0.0") : QStringLiteral("0.9.0");
        QCoro::waitFor(container->read(settings::updateInfoProvider)
                           .save({latest,
                                  min,
                                  QString(),
                                  {{QStringLiteral("ar"), QStringLiteral("حضور أسرع وإصلاحات في المزامنة.")},
                                   {QStringLiteral("en"), QStringLiteral("Faster check-in and sync fixes.")}}}));
        container->read(updateStatusProvider)
            .setState(profile.updateRequired ? AppUpdateStatus::required : AppUpdateStatus::available);
    }

    r->view = std::make_unique<QQuickView>();
    r->view->resize(shot.size);
    r->app = showAppRoot(*r->view, std::move(container), shot.scene.location);
    if (r->view->status() != QQuickView::Ready) {
        r->problems << QStringLiteral("the root view did not load");
        return r;
    }
    r->view->show();
    QQuickItem* top = r->view->contentItem();
    if (profile.signOutCount >= 0) {
        spin(200);
        if (QObject* sheet = findNamed(top, QStringLiteral("signout-sheet"))) {
            QMetaObject::invokeMethod(sheet, "showCount", Q_ARG(QVariant, profile.signOutCount));
        } else {
            r->problems << QStringLiteral("no sign-out sheet");
        }
    }
    if (!profile.typed.isEmpty()) {
        spin(400);
        for (const QChar ch : profile.typed) QTest::keyClick(r->view.get(), ch.toLatin1());
        QTest::keyClick(r->view.get(), Qt::Key_Return);
    }
    // "a|b" clicks a, then b once it shows (a sheet opened by the first click).
    for (const QString& clicked : profile.clicked.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        spin(400);
        // A screen still loading has its buttons hidden or disabled: wait for the target.
        const auto target = [&] { return qobject_cast<QQuickItem*>(findNamed(top, clicked)); };
        for (int waited = 0; waited < 3000; waited += 50) {
            const QQuickItem* item = target();
            if (item && item->isVisible() && item->isEnabled()) break;
            spin(50);
        }
        if (auto* item = target()) {
            // Again while the page still moves it out of the window (rows loading above it).
            QPointF centre;
            for (int tries = 0; tries < 5; ++tries) {
                scrollIntoView(item);
                spin(100);
                centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                if (QRectF(0, 0, r->view->width(), r->view->height()).contains(centre)) break;
            }
            QTest::mouseClick(r->view.get(), Qt::LeftButton, {}, centre.toPoint());
        } else {
            r->problems << QStringLiteral("no %1").arg(clicked);
        }
    }
    if (!profile.shown.isEmpty() || profile.atEnd) {
        spin(400);
        if (profile.atEnd) scrollToEnd(top);
        if (!profile.shown.isEmpty()) {
            if (auto* item = qobject_cast<QQuickItem*>(findNamed(top, profile.shown))) {
                scrollToTop(item);
            } else {
                r->problems << QStringLiteral("no %1").arg(profile.shown);
            }
        }
    }
    if (!profile.snackAr.isEmpty()) {
        spin(400);
        // In the sample gym's language: a window mirrored for comparison shows the same bar.
        r->app->container->read(messengerKeyProvider).show(arabicGym ? profile.snackAr : profile.snackEn);
    }
    settle(*r, profile.databaseFails ? 1200 : profile.bootstrapDone ? 400 : 700);
    return r;
}

}  // namespace korvane::root::screens
