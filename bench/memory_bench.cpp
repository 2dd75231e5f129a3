// Memory of the whole app at the size of a large gym, in one process under a display:
// the app's root on a data folder written by korvane-large-data, signed in, with no
// server in reach. Drives it as a desk would and samples the process at each step:
//   members list shown, scrolled to its end, filtered by a typed name; the check-in
//   name search typed letter by letter; 20 member pages opened; 100 check-ins typed
//   into the reader field; Accounts from its saved copies; 50 list reloads.
//
//   memory_bench FOLDER            the table of every step and the targets
//   memory_bench FOLDER --list     only the members list and its reloads (for heaptrack)
//   memory_bench FOLDER --rounds N the owner's desk through every screen N times (50):
//                                  the resident growth per round after the first
#include "app/database/app_database.h"
#include "app/frame/device_info.h"
#include "app/frame/frame_providers.h"
#include "app/accounts/data/report_cache.h"
#include "app/accounts/views/period_picker.h"
#include "app/members/views/checkin_controller.h"
#include "app/members/views/members_list.h"
#include "app/root/app_startup.h"
#include "app/root/screens/offline_services.h"
#include "app/root/screens/sample_data.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"
#include "app/server/report_models.h"
#include "app/server/server_providers.h"
#include "bench/desk_profile.h"
#include "bench/large_data.h"
#include "platform/engine/malloc_setup.h"
#include "platform/plugins/api/secure_store.h"
#include "platform/plugins/api/services.h"

#include <malloc.h>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QThreadPool>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace korvane;
using root::screens::MemorySecureStore;
using root::screens::UnreachableServer;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// The process's resident memory, in MiB: VmRSS, VmHWM (its peak), and VmRSS split into
// anonymous pages, mapped files and shared memory (a database file on tmpfs counts there).
struct Resident {
    double rss = -1, hwm = -1, anon = -1, file = -1, shmem = -1;
};

Resident resident()
{
    Resident r;
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        const double mib = parts[1].toDouble() / 1024.0;
        if (parts[0] == "VmRSS:") r.rss = mib;
        if (parts[0] == "VmHWM:") r.hwm = mib;
        if (parts[0] == "RssAnon:") r.anon = mib;
        if (parts[0] == "RssFile:") r.file = mib;
        if (parts[0] == "RssShmem:") r.shmem = mib;
    }
    return r;
}

// Bytes the allocator has handed out and not had back (its arenas and its mapped blocks).
double heapInUseMiB()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / kMiB;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs the event loop for `ms`, sleeping between events (no CPU spent waiting).
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int capMs = 20'000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > capMs) return false;
        idle(5);
    }
    return true;
}

// Every object under `item`, visual children and QObject children alike (a view's
// delegates and a page's controllers have only one of the two).
void collect(QObject* object, std::vector<QObject*>& out)
{
    out.push_back(object);
    for (QObject* child : object->children()) collect(child, out);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            if (child->parent() != object) collect(child, out);
        }
    }
}

template <class T>
std::vector<T*> findAll(QQuickItem* root)
{
    std::vector<QObject*> all;
    collect(root, all);
    std::vector<T*> out;
    for (QObject* o : all) {
        if (auto* t = qobject_cast<T*>(o); t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

QObject* findByClass(QQuickItem* root, const char* className, const std::function<bool(QObject*)>& accept = {})
{
    std::vector<QObject*> all;
    collect(root, all);
    for (QObject* o : all) {
        if (o->inherits(className) && (!accept || accept(o))) return o;
    }
    return nullptr;
}

QObject* findNamed(QQuickItem* root, const QString& name)
{
    std::vector<QObject*> all;
    collect(root, all);
    for (QObject* o : all) {
        if (o->objectName() == name) return o;
    }
    return nullptr;
}

// Key presses into the focused field, one character at a time.
void typeInto(QWindow* window, const QString& text)
{
    for (const QChar ch : text) QTest::keyClick(window, ch.toLatin1());
}

struct Sample {
    QString step;
    Resident mem;
    double heap;
    QString note;
};

struct Bench {
    QQuickView* view = nullptr;
    root::RunningApp* app = nullptr;
    std::vector<Sample> samples;

    void sample(const QString& step, const QString& note = {})
    {
        QThreadPool::globalInstance()->waitForDone();
        const Resident m = resident();
        samples.push_back({step, m, heapInUseMiB(), note});
        std::printf("  %-32s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f  %s\n", qPrintable(step), m.rss, m.hwm, m.anon, m.file,
                    m.shmem, samples.back().heap, qPrintable(note));
        std::fflush(stdout);
    }
    void go(const QString& location) { app->controller->router()->go(location); }
    QQuickItem* top() const { return view->contentItem(); }
};

membersviews::MembersListController* membersList(Bench& b)
{
    const auto all = findAll<membersviews::MembersListController>(b.top());
    return all.empty() ? nullptr : all.front();
}

// A write to a member's row, as an edit at the desk makes: the list reloads after it.
void touchMember(Bench& b, int i)
{
    QList<db::SqlValue> args;
    args.append(QString::fromStdString(bench::instantText(QDateTime::currentMSecsSinceEpoch() * 1000)));
    args.append(QString::fromStdString(bench::memberId(i)));
    const QSet<QString> tables{QStringLiteral("members")};
    QCoro::waitFor(b.app->container->read(frame::appDatabaseProvider)
                       .customUpdate(QStringLiteral("UPDATE members SET updated_at = ? WHERE id = ?"), args, tables));
}

// Reloads after `count` writes, each awaited to the screen; the heap retained after the
// first and after the last, in MiB.
std::pair<double, double> reloads(Bench& b, membersviews::MembersListController& list, int count)
{
    double first = 0;
    for (int k = 0; k < count; ++k) {
        const int before = list.resultsShown();
        touchMember(b, 100 + k);
        if (!waitUntil([&] { return list.resultsShown() > before && !list.filtering(); })) {
            std::printf("  a reload did not reach the screen\n");
        }
        idle(20);
        QThreadPool::globalInstance()->waitForDone();
        if (k == 0) first = heapInUseMiB();
    }
    // Later writes may be paced: let every queued reload end.
    idle(1500);
    QThreadPool::globalInstance()->waitForDone();
    return {first, heapInUseMiB()};
}

int matchCount(QObject& checkin)
{
    const auto* model = qobject_cast<QAbstractItemModel*>(checkin.property("matches").value<QObject*>());
    return model ? model->rowCount() : -1;
}

struct Figures {
    double listHeap = -1;
    double reloadGrowth = -1;
    std::vector<double> keystrokes;      // the call and the event loop's work after it
    std::vector<double> keystrokeCalls;  // the call alone
    std::vector<double> quiet;           // the same wait with no keystroke (drawing, timers)
    double peak = -1;
};

bool showMembersList(Bench& b, Figures& f)
{
    const double before = heapInUseMiB();
    b.go(QStringLiteral("/members"));
    membersviews::MembersListController* list = nullptr;
    const bool shown = waitUntil([&] {
        list = membersList(b);
        return list && list->property("body").toString() == QLatin1String("list") && !list->filtering();
    });
    idle(200);
    if (!shown) {
        std::printf("  the members list did not show\n");
        return false;
    }
    b.sample(QStringLiteral("members list shown"), QStringLiteral("%1 rows").arg(list->tiles().rowCount()));
    f.listHeap = b.samples.back().heap - before;
    return true;
}

void run(Bench& b, Figures& f, bool listOnly)
{
    b.sample(QStringLiteral("started, bootstrap done"));
    if (!showMembersList(b, f)) return;
    membersviews::MembersListController* list = membersList(b);

    if (!listOnly) {
        // The list's own screen: the page that holds its controller.
        auto* screen = qobject_cast<QQuickItem*>(list->parent());
        // Scrolled to the end, a few screens at a time, each drawn.
        auto* listView =
            qobject_cast<QQuickItem*>(findByClass(screen ? screen : b.top(), "QQuickListView", [](QObject* o) {
                auto* item = qobject_cast<QQuickItem*>(o);
                return item && item->isVisible() && item->height() > 0 && o->property("count").toInt() > 1000;
            }));
        if (listView) {
            int steps = 0;
            const double cpu = threadCpuMs();
            while (!listView->property("atYEnd").toBool() && steps < 20'000) {
                const qreal y = listView->property("contentY").toReal();
                listView->setProperty("contentY", y + 4 * listView->height());
                idle(2);
                ++steps;
            }
            const double spent = threadCpuMs() - cpu;
            QMetaObject::invokeMethod(listView, "positionViewAtEnd");
            idle(200);
            b.sample(QStringLiteral("scrolled to the end"),
                     QStringLiteral("%1 steps of 4 screens, %2 ms UI thread each")
                         .arg(steps)
                         .arg(spent / std::max(steps, 1), 0, 'f', 2));
        } else {
            std::printf("  no members list view found\n");
        }

        // Filtered by a typed name: keys into the screen's search field.
        auto* field =
            qobject_cast<QQuickItem*>(findByClass(screen ? screen : b.top(), "QQuickTextInput", [](QObject* o) {
                auto* item = qobject_cast<QQuickItem*>(o);
                return item && item->isVisible();
            }));
        if (field) {
            field->forceActiveFocus();
            typeInto(b.view, QStringLiteral("sara khoury"));
            waitUntil([&] { return list->tiles().rowCount() < 50'000 && !list->filtering(); });
            idle(300);
            b.sample(QStringLiteral("filtered by a typed name"),
                     QStringLiteral("%1 rows").arg(list->tiles().rowCount()));
            field->setProperty("text", QString());
            list->setQuery(QString());
            waitUntil([&] { return !list->filtering(); });
            idle(200);
        } else {
            std::printf("  no search field found\n");
        }
    }

    // Reloads: the heap kept after the first and after 50 more.
    const auto [first, last] = reloads(b, *list, 51);
    f.reloadGrowth = last - first;
    b.sample(QStringLiteral("50 list reloads"),
             QStringLiteral("retained heap %1 MiB more").arg(last - first, 0, 'f', 2));
    if (listOnly) return;

    // The check-in name search, one letter at a time through the controller.
    b.go(QStringLiteral("/checkin"));
    membersviews::CheckinController* checkin = nullptr;
    waitUntil([&] {
        const auto all = findAll<membersviews::CheckinController>(b.top());
        checkin = all.empty() ? nullptr : all.front();
        return checkin != nullptr;
    });
    if (!checkin) {
        std::printf("  no check-in screen\n");
        return;
    }
    checkin->setMode(int(membersviews::CheckinMode::name));
    // The first letter brings the search its list (when it is not loaded yet): that
    // happens once per screen, not per keystroke, so it is not counted.
    checkin->setNameQuery(QStringLiteral("a"));
    idle(2000);
    waitUntil([&] { return !checkin->searching(); }, 5000);
    checkin->setNameQuery(QString());
    idle(100);
    const QString typed = QStringLiteral("ahmad haddad");
    // What the UI thread spends in such a wait anyway: with a software renderer under Xvfb
    // the scene is drawn on it, which is not the keystroke's work.
    for (int i = 1; i <= typed.size(); ++i) {
        const double before = threadCpuMs();
        idle(40);
        f.quiet.push_back(threadCpuMs() - before);
    }
    for (int i = 1; i <= typed.size(); ++i) {
        const double before = threadCpuMs();
        checkin->setNameQuery(typed.left(i));
        f.keystrokeCalls.push_back(threadCpuMs() - before);
        // What the keystroke leaves to the UI thread (matches, their rows, drawing); a long
        // list is searched on the pool, so its matches arrive after the call.
        waitUntil([&] { return !checkin->searching(); }, 2000);
        idle(40);
        f.keystrokes.push_back(threadCpuMs() - before);
    }
    b.sample(QStringLiteral("name search typed"), QStringLiteral("%1 matches").arg(matchCount(*checkin)));
    checkin->setNameQuery(QString());
    checkin->setMode(int(membersviews::CheckinMode::qr));
    idle(200);

    // 20 member pages.
    for (int i = 0; i < 20; ++i) {
        const QString id = QString::fromStdString(bench::memberId(1000 + 2311 * i));
        b.go(QStringLiteral("/members/") + id);
        waitUntil([&] {
            QObject* page = findByClass(b.top(), "korvane::membersviews::MemberDetailController",
                                        [&](QObject* o) { return o->property("memberId").toString() == id; });
            return page && page->property("body").toString() != QLatin1String("loading");
        });
        idle(150);
    }
    b.sample(QStringLiteral("20 member pages opened"));
    b.go(QStringLiteral("/members"));
    idle(200);

    // 100 check-ins typed into the reader field, as a card reader types them.
    b.go(QStringLiteral("/checkin"));
    idle(300);
    checkin->setReaderModeOn(true);
    idle(200);
    int done = 0;
    for (int i = 0; i < 100; ++i) {
        auto* reader = qobject_cast<QQuickItem*>(findNamed(b.top(), QStringLiteral("reader-input")));
        if (!reader) {
            std::printf("  no reader field\n");
            break;
        }
        reader->forceActiveFocus();
        const int serial = checkin->outcomeSerial();
        typeInto(b.view, QString::fromStdString(bench::memberId(7 + 397 * i)));
        QTest::keyClick(b.view, Qt::Key_Return);
        if (waitUntil([&] { return checkin->outcomeSerial() != serial && !checkin->busy(); }, 5000)) ++done;
        idle(30);
        checkin->dismissResult();
        idle(30);
    }
    b.sample(QStringLiteral("100 check-ins by the reader"), QStringLiteral("%1 answered").arg(done));

    b.go(QStringLiteral("/accounts"));
    idle(1500);
    b.sample(QStringLiteral("Accounts from its saved copies"));
}


// Saved copies of the expiring and inactive reports as large as a 50,000-member gym's:
// `expiring` and `inactive` members of the bench's data.
QCoro::Task<> seedLargeReports(frame::ProviderContainer& c, int expiring, int inactive)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto members = [&](int count, int first, int endsInDays) {
        QJsonArray items;
        for (int i = 0; i < count; ++i) {
            server::ReportSubscription s;
            s.id = QStringLiteral("report-s-%1").arg(first + i);
            s.memberId = QString::fromStdString(bench::memberId(first + i));
            s.planId = 12;
            s.pricePaid = s.listPrice = 250000;
            s.performedBy = 1;
            s.startsAt = now.addDays(endsInDays - 30);
            s.endsAt = now.addDays(endsInDays);
            server::ReportMember m;
            m.id = s.memberId;
            m.membershipNumber = QString::number(first + i);
            m.name = QStringLiteral("Member %1 Haddad").arg(first + i);
            m.currentSubscription = s;
            items.append(m.toJson());
        }
        return QJsonObject{{"items", items}};
    };
    db::AppDatabase& database = c.read(frame::appDatabaseProvider);
    co_await accounts::writeReportCache(database, QStringLiteral("expiring:7"), members(expiring, 0, 3),
                                        now.addSecs(-3600));
    co_await accounts::writeReportCache(database, QStringLiteral("inactive:14"), members(inactive, 20'000, -20),
                                        now.addSecs(-3600));
}

// Every screen of the owner's desk once: the members list searched, the check-in name
// search, a member's page, Accounts under each period, the cash book and every report.
void oneRound(Bench& b, int round)
{
    // The first round shows what each screen adds.
    auto settle = [&](int ms, const char* step = nullptr) {
        idle(ms);
        QThreadPool::globalInstance()->waitForDone();
        if (round == 0 && step) b.sample(QString::fromLatin1(step));
    };
    b.go(QStringLiteral("/members"));
    settle(300);
    if (membersviews::MembersListController* list = membersList(b)) {
        list->setQuery(QStringLiteral("sara"));
        waitUntil([&] { return !list->filtering(); });
        list->setQuery(QString());
        waitUntil([&] { return !list->filtering(); });
    }
    settle(0, "  members list searched");
    b.go(QStringLiteral("/checkin"));
    settle(200);
    if (const auto all = findAll<membersviews::CheckinController>(b.top()); !all.empty()) {
        membersviews::CheckinController* checkin = all.front();
        checkin->setMode(int(membersviews::CheckinMode::name));
        checkin->setNameQuery(QStringLiteral("ahmad"));
        waitUntil([&] { return !checkin->searching(); }, 5000);
        checkin->setNameQuery(QString());
        checkin->setMode(int(membersviews::CheckinMode::qr));
    }
    settle(0, "  name search");
    b.go(QStringLiteral("/members/") + QString::fromStdString(bench::memberId(1000 + 37 * round)));
    settle(300, "  a member's page");
    b.go(QStringLiteral("/accounts"));
    settle(400, "  Accounts");
    if (const auto pickers = findAll<accountsviews::PeriodPickerModel>(b.top()); !pickers.empty()) {
        for (int kind : {0, 2, 1}) {
            pickers.front()->choose(kind, nullptr);
            settle(300);
        }
        pickers.front()->rangePicked(QStringLiteral("2026-01-01"), QStringLiteral("2026-03-31"));
        settle(300);
        pickers.front()->choose(1, nullptr);
        settle(200, "  Accounts, four periods");
    }
    for (const char* page : {"/accounts/cash-book", "/accounts/expiring", "/accounts/inactive",
                             "/accounts/custom-prices", "/accounts/guests", "/accounts/expenses"}) {
        b.go(QString::fromLatin1(page));
        settle(500, page);
        b.go(QStringLiteral("/accounts"));
        settle(200, "  closed");
    }
    b.go(QStringLiteral("/checkin"));
    settle(300);
}

// The desk through every screen `count` times; the resident memory after each round.
void rounds(Bench& b, int count)
{
    b.sample(QStringLiteral("started, bootstrap done"));
    std::vector<double> rss;
    for (int r = 0; r < count; ++r) {
        oneRound(b, r);
        rss.push_back(resident().rss);
        if (r == 0 || (r + 1) % 10 == 0 || r + 1 == count) {
            b.sample(QStringLiteral("round %1").arg(r + 1));
        }
    }
    const double perRound = count > 1 ? (rss.back() - rss.front()) / (count - 1) : 0;
    auto verdict = [](bool ok) { return ok ? "ok" : "MISSED"; };
    double peak = 0;
    for (const Sample& s : b.samples) peak = std::max(peak, s.mem.hwm);
    std::printf("\n%-44s %12s   %s\n", "", "figure", "target");
    std::printf("%-44s %8.2f MiB   < 1 MiB     %s\n", "resident growth per round after the first", perRound,
                verdict(perRound < 1));
    std::printf("%-44s %8.1f MiB   < 600 MiB   %s\n", "resident at the end (VmRSS)", rss.back(),
                verdict(rss.back() < 600));
    std::printf("%-44s %8.1f MiB\n", "peak resident (VmHWM)", peak);
}

}  // namespace

int main(int argc, char** argv)
{
    // As the program sets its allocator up.
    korvane::engine::limitMallocArenas();
    qputenv("KORVANE_REDUCE_MOTION", "1");
    QApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: memory_bench FOLDER [--list | --rounds N]\n");
        return 2;
    }
    const bool listOnly = args.contains(QStringLiteral("--list"));
    const qsizetype roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const int roundCount = roundsAt > 0 ? args.value(roundsAt + 1, QStringLiteral("50")).toInt() : 0;
    const QString folder = QDir(args[1]).absolutePath();
    if (!QFile::exists(QDir(folder).filePath(QString::fromLatin1(db::AppDatabase::fileName)))) {
        std::fprintf(stderr, "memory_bench: no database in %s (write one with korvane-large-data)\n",
                     qPrintable(folder));
        return 2;
    }
    qputenv("KORVANE_PROFILE_DIR", folder.toLocal8Bit());

    struct Steps final : root::StartupSteps {
        void runApp(std::unique_ptr<frame::ProviderContainer>) override {}
    } steps;
    steps.initBindings();
    steps.loadTimeZones();

    auto prefs = QCoro::waitFor(frame::PreferencesStore::open());
    QCoro::waitFor(bench::saveDeskPreferences(*prefs));
    platform::registerService(QString::fromLatin1(platform::kSecureStoreService), new MemorySecureStore);

    std::vector<frame::ProviderOverride> overrides;
    overrides.push_back(frame::overrideWithObject(frame::sharedPreferencesProvider, std::move(prefs)));
    overrides.push_back(frame::overrideWithValue(
        frame::platformInfoProvider,
        frame::AppDeviceInfo::fromVersionText(frame::AppDeviceInfo::programVersionText(), "bench")));
    for (auto& o : frame::startupBindings()) overrides.push_back(std::move(o));
    for (auto& o : root::appServiceBindings()) overrides.push_back(std::move(o));
    overrides.push_back(frame::overrideWith(server::apiClientProvider, [](frame::ProviderContainer&) {
        return std::unique_ptr<server::ApiClient>(std::make_unique<UnreachableServer>());
    }));
    auto container = std::make_unique<frame::ProviderContainer>(std::move(overrides));
    QCoro::waitFor(container->read(server::secureTokenStoreProvider).write(QString::fromLatin1(bench::kDeskToken)));
    QCoro::waitFor(root::screens::seedSampleReports(*container));
    if (roundCount > 0) QCoro::waitFor(seedLargeReports(*container, 5'000, 10'000));

    auto view = std::make_unique<QQuickView>();
    view->resize(1280, 800);
    std::unique_ptr<root::RunningApp> app = root::showAppRoot(*view, std::move(container));
    if (view->status() != QQuickView::Ready) {
        std::fprintf(stderr, "memory_bench: the root view did not load\n");
        return 1;
    }
    view->show();
    if (!waitUntil([&] { return app->container->read(frame::bootstrapDoneProvider).state(); })) {
        std::fprintf(stderr, "memory_bench: the start-up work did not end\n");
        return 1;
    }
    idle(500);

    Bench b;
    b.view = view.get();
    b.app = app.get();
    Figures f;
    std::printf("memory with a large gym's database (%s), MiB\n", qPrintable(folder));
    std::printf("  %-32s %8s %8s %8s %8s %8s %8s\n", "step", "VmRSS", "VmHWM", "anon", "file", "shmem", "heap");
    if (roundCount > 0) {
        rounds(b, roundCount);
        std::fflush(stdout);
        view.reset();
        idle(20);
        app.reset();
        return 0;
    }
    run(b, f, listOnly);
    for (const Sample& s : b.samples) f.peak = std::max(f.peak, s.mem.hwm);

    auto verdict = [](bool ok) { return ok ? "ok" : "MISSED"; };
    std::printf("\n%-44s %12s   %s\n", "", "figure", "target");
    std::printf("%-44s %8.1f MiB   <= 350 MiB  %s\n", "peak resident memory (VmHWM)", f.peak,
                verdict(f.peak >= 0 && f.peak <= 350));
    std::printf("%-44s %8.1f MiB   <= 64 MiB   %s\n", "members list shown, heap it added", f.listHeap,
                verdict(f.listHeap >= 0 && f.listHeap <= 64));
    std::printf("%-44s %8.2f MiB   < 2 MiB     %s\n", "50 list reloads, retained heap growth", f.reloadGrowth,
                verdict(f.reloadGrowth < 2));
    if (!f.keystrokes.empty()) {
        std::vector<double> k = f.keystrokes;
        std::vector<double> c = f.keystrokeCalls;
        std::vector<double> q = f.quiet;
        std::sort(k.begin(), k.end());
        std::sort(c.begin(), c.end());
        std::sort(q.begin(), q.end());
        const double quiet = q[q.size() / 2];
        const double worst = std::max(0.0, k.back() - quiet);
        std::printf("%-44s %8.2f ms    < 16 ms     %s\n", "name-search keystroke, UI thread, worst", worst,
                    verdict(worst < 16));
        std::printf("%-44s %8.2f ms    (of %zu keystrokes: the call, its matches and 40 ms of events)\n",
                    "name-search keystroke, UI thread, median", std::max(0.0, k[k.size() / 2] - quiet), k.size());
        std::printf("%-44s %8.2f ms    (taken off the two above)\n", "  the same 40 ms with no keystroke, median",
                    quiet);
        std::printf("%-44s %8.2f ms    (median %.2f ms)\n", "  of it setNameQuery itself, worst", c.back(),
                    c[c.size() / 2]);
    }
    std::fflush(stdout);
    // The view goes before the app it shows.
    view.reset();
    idle(20);
    app.reset();
    return 0;
}
