// The check-in name search and the member form's look-alike suggestions at the size of a
// large gym: 50,000 members with Arabic and Latin names, typed letter by letter through
// the controllers as the screens drive them. For each keystroke: the UI thread's CPU time
// and the wall time until the matches are there.
//
//   name_search_bench [--benchmark_filter=...]
// Prints ms per keystroke (mean and the slowest keystroke) for both; target < 16 ms of
// UI-thread time per keystroke.
#include "app/frame/gym_context.h"
#include "app/frame/name_rules.h"
#include "app/members/data/members_filter.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/checkin_controller.h"
#include "app/members/views/member_form.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QThreadPool>

#include <time.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

using namespace korvane;

namespace {

// The roster size and also the number printed in the closing table. Ids are padded to six digits,
// so they stay of equal length up to a million members.
constexpr int kMembers = 50'000;

// Common given names and family names of the region, in both scripts the desk types.
const char16_t* const kArabicFirst[] = {
    u"محمد",     u"أحمد",       u"علي",    u"حسن",  u"خالد", u"عمر",  u"يوسف", u"إبراهيم", u"مصطفى", u"سامر",
    u"رامي",     u"فاطمة",      u"مريم",   u"زينب", u"هدى",  u"سارة", u"رنا",  u"لينا",    u"نور",   u"آية",
    u"عبد الله", u"عبد الرحمن", u"ياسمين", u"هبة",  u"ديما", u"جود",  u"طارق", u"وسيم",    u"باسل",  u"غيث"};
const char16_t* const kArabicLast[] = {u"الحلبي", u"الشامي", u"حداد",   u"خوري",   u"العلي",  u"الأحمد", u"المصري",
                                       u"قاسم",   u"درويش",  u"سليمان", u"الخطيب", u"النجار", u"عثمان",  u"يوسف",
                                       u"الحسن",  u"زيدان",  u"منصور",  u"الحمصي", u"العمر",  u"شحادة"};
const char* const kLatinFirst[] = {"Mohammad", "Ahmad", "Ali",    "Hassan", "Khaled", "Omar",  "Youssef", "Ibrahim",
                                   "Sami",     "Rami",  "Fatima", "Maryam", "Zainab", "Huda",  "Sara",    "Rana",
                                   "Lina",     "Nour",  "Aya",    "Tarek",  "Wassim", "Basel", "Ghaith",  "Jood"};
const char* const kLatinLast[] = {"Halabi", "Shami",   "Haddad",   "Khoury", "Ali",     "Ahmad",  "Masri",
                                  "Kassem", "Darwish", "Suleiman", "Khatib", "Najjar",  "Othman", "Hassan",
                                  "Zeidan", "Mansour", "Homsi",    "Omar",   "Shehadeh"};

// The loaded list as the repository gives it: name order, match keys made.
QList<members::MemberListItem> roster()
{
    // The fixed seed gives the same engine output in each run, so figures from two runs can be
    // compared. Adding or dropping an rng() draw in the loop shifts the data of the members after
    // it.
    std::mt19937 rng(20261217);
    QList<members::MemberListItem> items;
    items.reserve(kMembers);
    for (int i = 0; i < kMembers; ++i) {
        db::MemberRow m;
        members::MembershipState state;
        m.id = QStringLiteral("m-%1").arg(i, 6, 10, QLatin1Char('0'));
        m.membershipNumber = QString::number(1000 + i);
        // About six in ten members get an Arabic name of three parts, two of them given names; the
        // rest get a two-part Latin name.
        if (rng() % 10 < 6) {
            m.name = QString::fromUtf16(kArabicFirst[rng() % std::size(kArabicFirst)]) + QLatin1Char(' ')
                     + QString::fromUtf16(kArabicFirst[rng() % std::size(kArabicFirst)]) + QLatin1Char(' ')
                     + QString::fromUtf16(kArabicLast[rng() % std::size(kArabicLast)]);
        } else {
            m.name = QString::fromLatin1(kLatinFirst[rng() % std::size(kLatinFirst)]) + QLatin1Char(' ')
                     + QString::fromLatin1(kLatinLast[rng() % std::size(kLatinLast)]);
        }
        // The sum runs from 40,000,000 to 99,999,998, so eight digits always follow the prefix:
        // 44123456 gives +963944123456, which is 0944 123 456 in national form.
        if (rng() % 10 < 8) m.phone = QStringLiteral("+9639%1").arg(40'000'000 + int(rng() % 59'999'999));
        m.gender = rng() % 2 ? db::Gender::m : db::Gender::f;
        m.activity = rng() % 10 ? QStringLiteral("active") : QStringLiteral("dormant");
        m.source = QStringLiteral("app");
        m.photoCachedPath = QStringLiteral("/data/photos/%1.jpg").arg(m.id);
        // Members without a subscription keep the default state. Of those with one, about two in
        // three are active, with daysLeft between 0 and 29.
        if (rng() % 10 < 7) {
            db::SubscriptionRow s;
            s.id = QStringLiteral("s-%1").arg(i);
            s.memberId = m.id;
            s.source = QStringLiteral("app");
            s.currency = QStringLiteral("SYP");
            state.status = rng() % 3 ? members::MembershipStatus::active : members::MembershipStatus::expired;
            state.daysLeft = qint64(rng() % 30);
            state.subscription = s;
        }
        items.append(members::MemberListItem(m, state));
    }
    // UTF-8 byte order equals code point order, so Latin names come before Arabic ones. Many names
    // repeat, and equal ones have no set order among themselves. The conversions in each
    // comparison cost time, but only once, while the roster is built.
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.name().toUtf8() < b.name().toUtf8(); });
    return items;
}

QList<members::MemberListItem>& list()
{
    // Built on the first call. main makes that call before any benchmark runs, which keeps the
    // building out of the first keystroke's figures.
    static QList<members::MemberListItem> all = roster();
    return all;
}

// The app's shared list, loaded.
members::MembersListState& shared()
{
    // Never deleted on purpose of lifetime: both controllers get a pointer to this one state, and
    // no destructor runs for it after main's QCoreApplication has gone.
    static members::MembersListState* state = [] {
        auto* s = new members::MembersListState;
        s->setData(list());
        return s;
    }();
    return *state;
}

frame::GymContext context()
{
    return frame::GymContext(QStringLiteral("ar"), frame::DigitSetting::western, QStringLiteral("Asia/Damascus"));
}

double threadCpuMs()
{
    // Counts only the calling thread, so neither work on pool threads nor time spent blocked is
    // included. Both readings of a pair must come from the same thread. 2 s and 500,000 ns give
    // 2000.5 ms.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What the desk types, one text per keystroke.
QStringList keystrokes(const QString& word)
{
    // "ali" becomes "a", "al", "ali". An empty word would give no keystrokes, and typeWord divides
    // by their number, so words must not be empty.
    QStringList out;
    for (qsizetype n = 1; n <= word.size(); ++n) out << word.left(n);
    return out;
}

const std::map<std::string, QString>& words()
{
    // The keys become part of the benchmark names and are looked up with at(), which throws on an
    // unknown key. No name in the roster contains the "missing" text.
    static const std::map<std::string, QString> w{
        {"arabic", QStringLiteral("محمد الحلبي")},
        {"latin", QStringLiteral("ahmad haddad")},
        {"phone", QStringLiteral("0944 123")},
        {"missing", QStringLiteral("zzqx wy")},
    };
    return w;
}

// Sums over all keystrokes of all iterations; main divides them by keys. Five iterations of the
// eight-character phone text give keys = 40.
struct Figures {
    double uiMs = 0, wallMs = 0, worstUiMs = 0;
    int keys = 0;
};
std::map<std::string, Figures> figures;

// Runs `type` for each keystroke, waits until `ready` holds, and keeps the figures.
template <typename Type, typename Ready>
void typeWord(benchmark::State& state, const std::string& key, const QString& word, Type type, Ready ready)
{
    Figures& f = figures[key];
    for (auto _ : state) {
        double wordMs = 0;
        const QStringList typed = keystrokes(word);
        for (const QString& text : typed) {
            QElapsedTimer wall;
            wall.start();
            const double cpu0 = threadCpuMs();
            type(text);
            // Readiness is tested before waiting, so a result delivered inside type() needs no
            // event round. The wait sleeps until an event reaches this thread; a result that
            // arrives without one would leave the loop hanging.
            while (!ready(text)) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            // Covers type() and the events handled here while waiting, so applying a result on
            // this thread counts as well.
            const double ui = threadCpuMs() - cpu0;
            const double w = double(wall.nsecsElapsed()) / 1e6;
            f.uiMs += ui;
            f.wallMs += w;
            f.worstUiMs = std::max(f.worstUiMs, ui);
            ++f.keys;
            wordMs += w;
        }
        // Manual time is in seconds: eight keystrokes taking 40 ms together report 0.005 s, shown
        // as 5 ms.
        state.SetIterationTime(wordMs / double(typed.size()) / 1e3);  // one keystroke
        // Clears the field so the next iteration starts from empty. This is left out of the
        // figures, but still waited for, so that its result cannot pass for that of the next
        // keystroke.
        type(QString());
        while (!ready(QString())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void NameSearch(benchmark::State& state, std::string word)
{
    membersviews::CheckinController screen;
    membersviews::CheckinPorts p;
    p.membersList = [] { return &shared(); };
    p.gymContext = [] { return context(); };
    p.language = [] { return QStringLiteral("ar"); };
    screen.setPorts(std::move(p));
    screen.setMode(int(membersviews::CheckinMode::name));
    QSignalSpy resets(&screen.matchModel(), &QAbstractItemModel::modelReset);
    int expected = 0;
    typeWord(
        state, "search " + word, words().at(word),
        [&](const QString& text) {
            // Set before the query, because the reset may already come inside setNameQuery. After
            // 3 resets the wait ends at the fourth, so each text, the empty one included, has to
            // cause a reset.
            expected = int(resets.count()) + 1;
            screen.setNameQuery(text);
        },
        [&](const QString&) { return resets.count() >= expected; });
}

void Suggestions(benchmark::State& state, std::string word)
{
    membersviews::MemberFormController form;
    membersviews::MemberFormPorts p;
    p.membersList = [] { return &shared(); };
    p.gymContext = [] { return context(); };
    p.language = [] { return QStringLiteral("ar"); };
    form.setPorts(std::move(p));
    qsizetype shown = 0;
    typeWord(
        state, "suggest " + word, words().at(word), [&](const QString& text) { form.setName(text); },
        [&](const QString&) {
            // First asked right after setName, so a pending search must show in searching() by
            // then, or the previous suggestions would be read.
            if (form.searching()) return false;
            shown = form.suggestions().size();  // what the view reads after the change
            return true;
        });
    benchmark::DoNotOptimize(shown);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    (void)list();
    for (const auto& [word, text] : words()) {
        // UseManualTime makes the library report the time set in typeWord instead of its own
        // clock, which would include clearing the field.
        benchmark::RegisterBenchmark(("NameSearch/" + word).c_str(), NameSearch, word)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("Suggestions/" + word).c_str(), Suggestions, word)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nper keystroke at %d members (target < 16 ms of UI-thread time)\n", kMembers);
    std::printf("  %-18s %12s %12s %14s\n", "typed", "UI thread", "to result", "slowest (UI)");
    bool ok = true;
    for (const auto& [key, f] : figures) {
        if (f.keys == 0) continue;
        std::printf("  %-18s %9.3f ms %9.3f ms %11.3f ms\n", key.c_str(), f.uiMs / f.keys, f.wallMs / f.keys,
                    f.worstUiMs);
        // Judged by the slowest keystroke, not the mean: one of 17 ms among many of 4 ms prints
        // MISSED. The exit code stays 0 either way.
        ok = ok && f.worstUiMs < 16.0;
    }
    std::printf("  slowest keystroke under 16 ms: %s\n", ok ? "ok" : "MISSED");
    // Lets tasks still on the global pool finish before app is destroyed on return.
    QThreadPool::globalInstance()->waitForDone();
    benchmark::Shutdown();
    return 0;
}
