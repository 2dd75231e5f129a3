// A desk without a window, for the kill tests: it opens a database, signs in to a
// development server and either records a seeded stream of desk writes through the real
// repositories and services, runs sync passes, runs a full re-sync, or mixes writes and
// passes. With KORVANE_FAULT_POINT set it ends itself with SIGKILL when the named point
// is reached for the KORVANE_FAULT_HIT-th time (1 when unset).
//
//   fault_desk --db FILE --port N --mode writes|sync|resync|mixed [--count N] [--seed N]
//
// It prints "ready" once signed in. Each finished write prints "done KIND", a write the
// rules refused "refused KIND", a check-in that was a repeat "repeat checkin"; each push
// answer prints "push STATUS OP_ID" per operation. Exit 0 when everything ran, 3 when a
// pass ended with an error.
#include "app/accounts/data/expenses_repository.h"
#include "app/database/app_database.h"
#include "app/database/fault_points.h"
#include "app/members/data/checkin_service.h"
#include "app/members/data/dropin_service.h"
#include "app/members/data/members_repository.h"
#include "app/server/api_client.h"
#include "app/server/api_error.h"
#include "app/subscriptions/data/plans_repository.h"
#include "app/subscriptions/data/subscriptions_repository.h"
#include "app/sync/engine/sync_engine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>

using namespace korvane;

namespace {

// Must stay shorter than the 3000 ms for which the server in kill_test.cpp holds a push answer
// back, and long enough for the request to arrive and be stored, because that test expects the
// server to hold the batch after this kill.
constexpr int kAnswerWaitMs = 1000;
// Set by main before the handler is installed and not changed afterwards. Empty means the desk
// runs to its end.
std::optional<db::FaultPoint> killPoint;
// Meetings of the point still to come, the killing one included. Atomic, so the count stays right
// whichever thread reaches the point.
std::atomic<int> hitsLeft{1};

// The handler main hands to db::setFaultHandler. It sees the points the app reports, so it has to
// filter by point before it counts.
void killAtPoint(db::FaultPoint point)
{
    if (!killPoint || point != *killPoint) return;
    // fetch_sub returns the value before the subtraction. Starting from 3, the first two meetings
    // read 3 and 2 and go on, and the third reads 1 and kills. Later meetings, while the delayed
    // kill below is pending, read 0 or less and start no second thread.
    if (hitsLeft.fetch_sub(1) != 1) return;
    // SIGKILL runs no exit handlers, so text still in the stdio buffer would be lost and the test
    // would count too few finished writes.
    std::fflush(stdout);
    if (point == db::FaultPoint::pushAwaitingAnswer) {
        // The request has not left yet: the event loop sends it. The kill comes a moment
        // later from another thread, while the test's server holds the answer back.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerWaitMs));
            std::raise(SIGKILL);
        }).detach();
        // Returning at once lets the interrupted coroutine go on to the event loop, which sends
        // the request. Sleeping here instead would block the loop and the server would receive
        // nothing before the kill.
        return;
    }
    std::raise(SIGKILL);
}

// Wraps a value that is already known as a task, for config callbacks that must return one. The
// value is taken by copy, so it lives in the coroutine frame and not in the caller's temporary.
template <typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

// The server client with every push answer written to stdout.
class LoggingClient : public server::ApiClient {
public:
    // Keeps a reference, so the wrapped client must outlive this one. run declares them in that
    // order.
    explicit LoggingClient(server::ApiClient& inner) : inner_(inner) {}
    // Forwards the request unchanged and hands the answer back as it came. An exception from the
    // inner client passes through with nothing printed, so a push line stands for an answer that
    // really arrived.
    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        const bool push = path == QStringLiteral("/sync/push");
        QJsonObject answer = co_await inner_.apiRequest(method, path, body, query);
        if (push) {
            // A missing or differently typed "data" or "results" converts to an empty object or
            // array, so such an answer prints no lines.
            const QJsonArray results =
                answer.value(QLatin1String("data")).toObject().value(QLatin1String("results")).toArray();
            for (const QJsonValue& r : results) {
                // kill_test.cpp splits this line at spaces and reads the status as the second word
                // and the operation id as the third. Keep that order when changing the format.
                std::printf("push %s %s\n", qPrintable(r.toObject().value(QLatin1String("status")).toString()),
                            qPrintable(r.toObject().value(QLatin1String("op_id")).toString()));
            }
            // Flushed before the answer goes back to the caller, so the statuses are already out
            // if the process dies while the answer is being applied.
            std::fflush(stdout);
        }
        co_return answer;
    }
    QCoro::Task<> download(QUrl url, QString filePath) override { return inner_.download(url, filePath); }

private:
    server::ApiClient& inner_;
};

// Serves as both the server clock and the device clock of the repositories in run, so the two do
// not drift apart in these tests.
db::DateTime now()
{
    return db::DateTime::nowUtc();
}

// The state of one stream of writes. The random generator is shared by the choice of kind, the
// choice of row and the rounds of mixed mode, so the same seed repeats the same stream only on a
// database with the same contents.
struct Desk {
    explicit Desk(db::AppDatabase& database) : db(database) {}

    db::AppDatabase& db;
    qint64 user = 0;
    std::mt19937 rng;
    qint64 seed = 0;
    // Counts attempts, not successes: a write that is refused or finds no row still uses up its
    // number.
    int written = 0;
    std::shared_ptr<members::MembersRepository> members;
    std::shared_ptr<members::CheckinService> checkins;
    std::shared_ptr<members::DropInService> dropins;
    std::shared_ptr<subscriptions::SubscriptionsRepository> subscriptions;
    std::shared_ptr<subscriptions::PlansRepository> plans;
    std::shared_ptr<accounts::ExpensesRepository> expenses;

    // Reads one column as text. The query must name it c0. Text is taken as it is and integers are
    // printed in decimal; a value of another type, such as NULL, is left out, so the list can be
    // shorter than the result.
    QCoro::Task<QStringList> column(QString sql)
    {
        QStringList out;
        const QList<db::ResultRow> rows = co_await db.customSelect(sql);
        for (const db::ResultRow& r : rows) {
            const db::SqlValue v = r.value(u"c0");
            if (const auto* s = std::get_if<QString>(&v))
                out << *s;
            else if (const auto* n = std::get_if<qint64>(&v))
                out << QString::number(*n);
        }
        co_return out;
    }
    // Picks one value of the query at random, or nothing when it has no rows.
    QCoro::Task<std::optional<QString>> pick(QString sql)
    {
        const QStringList all = co_await column(sql);
        // Has to come before the modulo below, which would divide by zero on an empty list. No
        // random number is drawn in this case.
        if (all.isEmpty()) co_return std::nullopt;
        // The remainder is an index from 0 to size - 1: a draw of 17 over 5 values takes index 2.
        co_return all.at(qsizetype(rng() % quint32(all.size())));
    }
    QCoro::Task<std::optional<db::PlanRow>> plan(qint64 id)
    {
        db::Query q;
        q.where = QStringLiteral("id = ? AND deleted_at IS NULL");
        q.args = {db::SqlValue(id)};
        co_return co_await db.selectSingle(db.plans(), q);
    }

    // One write of a kind chosen by the seed; prints what became of it.
    QCoro::Task<void> oneWrite()
    {
        // Taken before the first early return, so the names, phones and amounts built from it
        // differ between the writes of a run.
        const int i = written++;
        // A number from 0 to 99 tested against rising limits, so a branch's share is its limit
        // minus the one before: below 18 is a new member (18 %), 18 to 27 an edit (10 %), 28 to 47
        // a check-in (20 %). Changing one limit also changes the share of the next branch.
        const quint32 roll = rng() % 100;
        // Each branch sets this before its first await, so the handlers below can name a write
        // that was refused half way.
        const char* kind = "";
        try {
            if (roll < 18) {
                kind = "member-create";
                members::MemberEditInput in;
                in.name = QStringLiteral("Fault member %1-%2").arg(seed).arg(i);
                // Seven digits padded with zeros: seed 1 and write 5 give 1005 and the phone
                // +963930001005. Seeds lie 1000 apart, so runs with consecutive seeds do not share
                // numbers while a run stays below 1000 writes.
                in.phone = QStringLiteral("+96393%1").arg((seed * 1000 + i) % 10000000, 7, 10, QLatin1Char('0'));
                co_await members->create(in);
            } else if (roll < 28) {
                kind = "member-edit";
                const auto id = co_await pick(QStringLiteral("SELECT id AS c0 FROM members WHERE deleted_at IS NULL"));
                // Nothing suitable to write on: the attempt ends without a line, so the test
                // counts it neither as done nor as refused.
                if (!id) co_return;
                db::Query q;
                q.where = QStringLiteral("id = ?");
                q.args = {db::SqlValue(*id)};
                const auto row = co_await db.selectSingle(db.members(), q);
                members::MemberEditInput in;
                in.name = QStringLiteral("Edited %1-%2").arg(seed).arg(i);
                // Phone and gender go back in as stored, so the edit does not hand over default
                // values in their place.
                in.phone = row->phone;
                in.gender = row->gender;
                co_await members->update(*id, in);
            } else if (roll < 48) {
                kind = "checkin";
                const auto id = co_await pick(QStringLiteral("SELECT id AS c0 FROM members WHERE deleted_at IS NULL"));
                if (!id) co_return;
                const members::CheckinOutcome outcome = co_await checkins->checkIn(*id, db::CheckinMethod::qr);
                // An unknown member or a repeated visit is kept apart from "done", because the
                // kill test expects one pending operation for each "done" line.
                if (!outcome.member || outcome.alreadyCheckedIn) {
                    std::printf("repeat checkin\n");
                    std::fflush(stdout);
                    co_return;
                }
            } else if (roll < 56) {
                kind = "dropin";
                // Plan 2 is the day pass in the test's seeds and plan 1, used for sales, the
                // monthly one. The amounts 3000 and 25000 equal their seeded prices.
                const auto day = co_await plan(2);
                if (!day) co_return;
                co_await dropins->record(3000, std::nullopt, QStringLiteral("Guest %1-%2").arg(seed).arg(i),
                                         std::nullopt, *day);
            } else if (roll < 70) {
                kind = "sale";
                const auto id = co_await pick(QStringLiteral("SELECT id AS c0 FROM members WHERE deleted_at IS NULL"));
                const auto monthly = co_await plan(1);
                if (!id || !monthly) co_return;
                co_await subscriptions->createSubscription(*id, *monthly, 25000, std::nullopt);
            } else if (roll < 76) {
                kind = "freeze";
                // Takes active subscriptions with no open freeze, an open one being a row whose
                // resumed_at is NULL. The resume branch picks from exactly those open rows.
                const auto id = co_await pick(QStringLiteral(
                    "SELECT s.id AS c0 FROM subscriptions s WHERE s.status = 'active' AND NOT EXISTS"
                    " (SELECT 1 FROM subscription_freezes f WHERE f.subscription_id = s.id AND f.resumed_at IS NULL)"));
                if (!id) co_return;
                co_await subscriptions->freezeSubscription(*id, QStringLiteral("travel"));
            } else if (roll < 82) {
                kind = "resume";
                const auto id = co_await pick(
                    QStringLiteral("SELECT subscription_id AS c0 FROM subscription_freezes WHERE resumed_at IS NULL"));
                if (!id) co_return;
                co_await subscriptions->resumeSubscription(*id);
            } else if (roll < 87) {
                kind = "reversal";
                // Leaves out payments already reversed, payments that are reversals themselves and
                // amounts of zero or less.
                const auto id = co_await pick(QStringLiteral(
                    "SELECT id AS c0 FROM payments WHERE reversed_by_payment_id IS NULL AND reverses_payment_id IS NULL"
                    " AND amount > 0"));
                if (!id) co_return;
                co_await subscriptions->reversePayment(*id, QStringLiteral("mistake"));
            } else if (roll < 89) {
                kind = "plan-delete";
                // Starts at id 3 so that plans 1 and 2, which the sale and drop-in branches need,
                // are kept. The kill test seeds plans 3 and 4, so once both are archived this
                // branch does nothing.
                const auto id = co_await pick(QStringLiteral(
                    "SELECT id AS c0 FROM plans WHERE id >= 3 AND deleted_at IS NULL AND is_active = 1"));
                if (!id) co_return;
                co_await plans->deletePlan(id->toLongLong());
            } else if (roll < 95) {
                kind = "expense-create";
                co_await expenses->createExpense(1000 + i, db::ExpenseCategory::maintenance, QStringLiteral("SYP"),
                                                 QStringLiteral("Fault %1-%2").arg(seed).arg(i), user, now());
            } else if (roll < 98) {
                kind = "expense-edit";
                const auto id = co_await pick(QStringLiteral("SELECT id AS c0 FROM expenses"));
                if (!id) co_return;
                co_await expenses->updateExpense(*id, 2000 + i, db::ExpenseCategory::other,
                                                 QStringLiteral("Edited %1-%2").arg(seed).arg(i), user, now());
            } else {
                kind = "expense-delete";
                const auto id = co_await pick(QStringLiteral("SELECT id AS c0 FROM expenses"));
                if (!id) co_return;
                co_await expenses->deleteExpense(*id, user);
            }
            // Reached only when the awaited call returned normally. A write killed after its
            // commit but before this line is therefore stored without being reported, which
            // killWrite in the test allows for.
            std::printf("done %s\n", kind);
        } catch (const server::NotAllowed&) {
            // These two exceptions are expected results of a random stream. Other exceptions leave
            // through run and end the process with code 4.
            std::printf("refused %s\n", kind);
        } catch (const server::InvalidState&) {
            std::printf("refused %s\n", kind);
        }
        // Flushed after each write because stdout is a pipe under the test, and a kill from
        // outside gives the process no chance to empty its buffer.
        std::fflush(stdout);
    }
};

// Signs in, builds the repositories and the sync engine over one database, then runs the chosen
// mode. Returns 0, 3 after a failed pass, or 2 for an unknown mode; exceptions are left to main.
QCoro::Task<int> run(const QCommandLineParser& args)
{
    auto database = db::AppDatabase::open(args.value(QStringLiteral("db")));
    server::ApiClientConfig config;
    config.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(args.value(QStringLiteral("port"))));
    const QString deviceId = QStringLiteral("fault-desk");
    std::optional<QString> token;
    config.deviceId = [deviceId] { return ready(deviceId); };
    config.appVersion = QStringLiteral("1.0.0");
    config.languageCode = [] { return QStringLiteral("en"); };
    // Captures the variable by reference: it is empty during the login and filled right after it,
    // so later requests carry the token without a new client.
    config.token = [&token] { return ready(token); };
    config.onUnauthorized = [] {};
    server::HttpApiClient http(std::move(config));
    LoggingClient api(http);
    const server::DeviceInfo info{deviceId, QStringLiteral("FAULT"), QStringLiteral("windows"),
                                  QStringLiteral("1.0.0")};
    // Signs in through the plain client with the owner account that kill_test.cpp puts into its
    // server's config.
    const server::LoginResponse login =
        co_await http.login(info, QStringLiteral("owner-pass-1"), QStringLiteral("+963944000001"));
    token = login.token;

    Desk desk(*database);
    desk.user = login.user.id;
    desk.seed = args.value(QStringLiteral("seed")).toLongLong();
    desk.rng.seed(quint32(desk.seed));
    // Reads the user through the desk on each call, so the desk must outlive the repositories' use
    // of this function.
    const auto userId = [&desk] { return desk.user; };
    desk.members = std::make_shared<members::MembersRepository>(*database, userId, now, 2, [] {});
    desk.checkins = std::make_shared<members::CheckinService>(
        *database, *desk.members, userId, now, [] {}, QStringLiteral("Asia/Damascus"));
    desk.dropins = std::make_shared<members::DropInService>(*database, userId, now, QStringLiteral("SYP"), [] {});
    subscriptions::SubscriptionsRepository::Sources s;
    s.currentUserId = userId;
    // The three permission answers are all yes, so the stream is not held back by a missing right.
    s.isOwner = [] { return true; };
    s.canCustomPrice = [] { return true; };
    s.canFreeze = [] { return true; };
    s.gymCurrency = [] { return QStringLiteral("SYP"); };
    s.serverNow = now;
    s.expiringWindowDays = [] { return 2; };
    s.deviceNow = now;
    desk.subscriptions = std::make_shared<subscriptions::SubscriptionsRepository>(*database, s);
    subscriptions::PlansRepository::Sources ps;
    ps.currentUserId = userId;
    ps.serverNow = now;
    ps.deviceNow = now;
    desk.plans = std::make_shared<subscriptions::PlansRepository>(*database, api, ps);
    desk.expenses = std::make_shared<accounts::ExpensesRepository>(*database);
    // Gets the logging client, not the plain one, so the pushes of its passes appear on stdout.
    sync::SyncEngine engine(
        *database, api, [deviceId] { return ready(deviceId); }, sync::SyncEngine::Callbacks{});

    // The test starts the delay of its random kills at this line, which keeps opening and login
    // out of the measured time.
    std::printf("ready\n");
    std::fflush(stdout);
    const QString mode = args.value(QStringLiteral("mode"));
    // A missing or unreadable count becomes 0, which means no writes and no rounds. The sync and
    // resync modes do not read it.
    const int count = args.value(QStringLiteral("count")).toInt();
    int code = 0;
    if (mode == QStringLiteral("writes")) {
        for (int i = 0; i < count; ++i) co_await desk.oneWrite();
    } else if (mode == QStringLiteral("sync")) {
        code = (co_await engine.sync()).ok ? 0 : 3;
    } else if (mode == QStringLiteral("resync")) {
        code = (co_await engine.fullResync()).done ? 0 : 3;
    } else if (mode == QStringLiteral("mixed")) {
        for (int round = 0; round < count; ++round) {
            // From 0 to 5 writes, then one pass; a round with 0 writes still runs its pass.
            const int writes = int(desk.rng() % 6);
            for (int i = 0; i < writes; ++i) co_await desk.oneWrite();
            // On average one round in eight replaces the normal pass with a full re-sync.
            if (desk.rng() % 8 == 0) {
                // Keeps the code found so far on success, so a failed round still ends in 3
                // although later rounds go well.
                code = (co_await engine.fullResync()).done ? code : 3;
            } else {
                code = (co_await engine.sync()).ok ? code : 3;
            }
        }
    } else {
        std::fprintf(stderr, "unknown mode\n");
        code = 2;
    }
    // Reached after a failed pass or an unknown mode too, so the database is closed before the
    // exit code is returned.
    co_await database->close();
    co_return code;
}

}  // namespace

// Arms the kill before the coroutine starts, so points met while the database opens count as well.
// Returns 2 for an unknown point and 4 for an exception that escaped run.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char* name : {"db", "port", "mode", "count", "seed"}) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    }
    parser.process(app);
    const QString point = qEnvironmentVariable("KORVANE_FAULT_POINT");
    if (!point.isEmpty()) {
        killPoint = db::faultPointNamed(point);
        // A misspelt name ends the run here. Going on would give a desk that is not killed, which
        // the test could not tell from a point not met.
        if (!killPoint) {
            std::fprintf(stderr, "no fault point named %s\n", qPrintable(point));
            return 2;
        }
        // An unset or unreadable variable reads as 0. The countdown kills on reading 1, so a start
        // at 0 would not kill; the lower limit turns it into the first meeting.
        hitsLeft = std::max(1, qEnvironmentVariableIntValue("KORVANE_FAULT_HIT"));
        // Installed last, when the point and the count the handler reads are both in place.
        db::setFaultHandler(killAtPoint);
    }
    try {
        // Turns the event loop until the coroutine ends and rethrows its exception here, where it
        // becomes exit code 4.
        return QCoro::waitFor(run(parser));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fault desk: %s\n", e.what());
        return 4;
    }
}
