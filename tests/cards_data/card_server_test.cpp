// Cards against the development server run in this process: the logo cache, the card
// step after a phone is added at check-in, and the card settings' saves and upload.
#include "app/cards/data/card_after_phone.h"
#include "app/cards/data/card_logo_cache.h"
#include "app/cards/data/card_service.h"
#include "app/cards/data/card_settings_state.h"
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/members/core/desk_session.h"
#include "app/members/data/members_providers.h"
#include "app/members/views/add_phone_sheet.h"
#include "app/server/server_providers.h"
#include "app/sync/engine/sync_bindings.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <qcoro/qcorotimer.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace korvane;
using namespace korvane::cards;
using korvane::test::await;
using korvane::test::spinUntil;

namespace {

// Wraps a value that is already known for callers that expect a task. The parameter is taken by
// value so that the coroutine frame holds its own copy.
template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

QByteArray pngOf(int w, int h)
{
    // A new QImage has undefined pixels, so it is filled before it is encoded.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes and has to be open before save() can use it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG followed by filler up to `size` bytes: decoders stop at its end.
QByteArray pngOfSize(qint64 size)
{
    // The size must be no smaller than the 8 by 8 PNG itself; only then does the filler bring the
    // result to exactly that length.
    QByteArray bytes = pngOf(8, 8);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Forwards to the real client; records what goes out and how many requests overlap.
class RecordingClient : public server::ApiClient {
public:
    // Takes ownership of the real client, so both last exactly as long as this one.
    explicit RecordingClient(std::unique_ptr<server::ApiClient> inner) : inner_(std::move(inner)) {}
    struct Sent {
        QString method, path;
        QJsonObject body;
    };
    QList<Sent> sent;
    // mostInFlight is the highest value inFlight has reached. A 1 after several requests means
    // that no two of them overlapped.
    int inFlight = 0, mostInFlight = 0;
    // While set, requests fail with a network error and don't reach the real client; downloads
    // still go through.
    bool offline = false;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        // Only JSON object bodies are kept. Any other kind of body, such as a file upload, is
        // recorded with an empty object.
        QJsonObject object;
        if (const auto* o = std::get_if<QJsonObject>(&body)) object = *o;
        // Recorded before the offline check, so attempts that fail for lack of a connection are
        // listed too.
        sent.append({QString::fromLatin1(method), path, object});
        if (offline) {
            // As a real connection fails: later, not before the caller goes on.
            const auto later = std::chrono::milliseconds(5);
            // Without this wait the whole failing save could finish inside the call that started
            // it, and a test could not see the new value on screen before it springs back.
            co_await QCoro::sleepFor(later);
            throw server::ApiException(server::ApiErrorCode::network);
        }
        // Lives in the coroutine frame, so it spans the wait for the answer, and its destructor
        // lowers the count on an exception as well. A second request starting before the first has
        // ended raises inFlight to 2, and mostInFlight keeps that 2.
        struct Count {
            RecordingClient* c;
            explicit Count(RecordingClient* c) : c(c) { c->mostInFlight = std::max(c->mostInFlight, ++c->inFlight); }
            ~Count() { --c->inFlight; }
        } count(this);
        // Awaits the inner task here instead of handing it on, so that count stays alive until the
        // answer has arrived.
        co_return co_await inner_->apiRequest(method, path, body, query);
    }
    QCoro::Task<> download(QUrl url, QString path) override { co_await inner_->download(url, path); }

    // Matches method and path exactly and keeps the order in which the requests were made.
    QList<Sent> to(const QString& method, const QString& path) const
    {
        QList<Sent> out;
        for (const Sent& s : sent)
            if (s.method == method && s.path == path) out << s;
        return out;
    }

private:
    std::unique_ptr<server::ApiClient> inner_;
};

// Runs a development server on its own thread and a desk with its own database against it. A test
// calls start() first, since container, api and the database don't exist before that. The client,
// sharing, sync and messages are replaced or observed, so tests can read what happened from sent,
// shared, pushes and snacks.
class CardServer : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The database is closed while its container still exists, and the container goes before
        // the server its client talks to. Resetting it also ends the life of the object api points
        // to.
        if (container) {
            await(container->read(frame::appDatabaseProvider).close());
            container.reset();
        }
        // stop() makes listen() return. Joining first would wait for ever, and destroying a thread
        // that is still joinable ends the program.
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    void start(std::map<std::string, std::string> whatsapp = {{"status", "connected"}})
    {
        // A failed ASSERT in this helper leaves start() only; the test body that called it carries
        // on.
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        // m-1061 has no phone on the server, which the refusal and the add-a-phone tests need. m-2
        // has one, so a card can be sent to that member straight away.
        config.seeds.push_back(
            {"members",
             {{"id", "m-1061"}, {"name", "Ziad Karam"}, {"membership_number", "1061"}, {"joined_at", "now"}}});
        config.seeds.push_back({"members",
                                {{"id", "m-2"},
                                 {"name", "Rana Saleh"},
                                 {"membership_number", "1062"},
                                 {"phone", "+963944111222"},
                                 {"joined_at", "now"}}});
        config.whatsapp = std::move(whatsapp);
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Logo downloads are counted from the server's log, so a logo read from the cache file
        // leaves the count alone.
        server->setLogSink([this](const std::string& line) {
            if (line.find("/files/gym-logos/") != std::string::npos) ++logoFetches;
        });
        // Port 0 lets the system choose a free port. Binding happens before the thread starts, so
        // the number is known when the base address is built below.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen() blocks until the server is stopped, hence a thread of its own.
        thread = std::thread([this] { server->listen(); });

        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        // Reads the member at each call rather than a copy made now: it is empty during the login
        // below and holds the token from then on.
        c.token = [this] { return readyValue(token); };
        c.onUnauthorized = [] {};
        auto http = std::make_unique<server::HttpApiClient>(std::move(c));
        // The login goes through the bare client, before the recording one wraps it, so it does
        // not appear in sent.
        token = await(http->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;
        auto recording = std::make_unique<RecordingClient>(std::move(http));
        // The plain pointer is taken before ownership moves into the container, and it is valid
        // only while the container lives.
        api = recording.get();

        // The app's request for a sync runs pushPending() directly, which is what lets a number
        // saved on the desk reach the server in these tests.
        frame::SyncCallback syncNow = [this] { pushPending(); };
        frame::SyncCallback noPoke = [] {};
        // Stands in for sharing the card from the desk: it notes the member and reports success.
        MemberCardShare share = [this](QString memberId) -> QCoro::Task<bool> {
            shared << memberId;
            co_return true;
        };
        container = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider,
                                      db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")))),
            frame::overrideWithValue(frame::localChangeProvider, noPoke),
            frame::overrideWithValue(frame::syncNowProvider, syncNow),
            frame::overrideWithValue(memberCardShareProvider, share),
            frame::overrideWithObject(server::apiClientProvider,
                                      std::unique_ptr<server::ApiClient>(std::move(recording))),
            // The seam bound as the app binds it at start-up.
            frame::overrideWith(membersviews::cardAfterPhoneSavedProvider,
                                [](frame::ProviderContainer& c) {
                                    return std::make_unique<membersviews::CardAfterPhoneSaved>(cardAfterPhoneStep(c));
                                }),
            frame::overrideWith(cardLogoCacheProvider, [this](frame::ProviderContainer&) {
                return std::make_unique<CardLogoCache>(dir.filePath(QStringLiteral("support")));
            })});
        // The tests compare message texts in English, so the language is fixed before anything can
        // show one.
        await(container->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        container->read(members::deskSessionProvider)
            .setState(
                members::DeskSession{.userId = 1, .role = QStringLiteral("owner"), .currency = QStringLiteral("SYP")});
        // Collects each message the app queues, in order. Tests that compare the whole list
        // therefore also prove that no other message appeared.
        QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::queuedMessageRequested,
                         [this](const QString& text) { snacks << text; });
        // The desk holds the same two members as the server, under the same ids, so sends and
        // pushed changes find their counterpart.
        db::MembersCompanion row = db::MembersCompanion::insert(QStringLiteral("m-1061"), QStringLiteral("1061"),
                                                                QStringLiteral("Ziad Karam"), db::DateTime::nowUtc());
        await(database().insert(database().members(), row));
        // The signed-in gym's row, as the session leaves it on the desk.
        await(database().customUpdate(
            QStringLiteral("INSERT INTO gyms (id, name, slug, country, timezone, currency, locale, settings, whatsapp, "
                           "status) VALUES (1, 'Test Gym', 'test-gym', 'SY', 'Asia/Damascus', 'SYP', 'ar', '{}', '{}', "
                           "'active')"),
            {}, {QStringLiteral("gyms")}));
        db::MembersCompanion withPhone = db::MembersCompanion::insert(
            QStringLiteral("m-2"), QStringLiteral("1062"), QStringLiteral("Rana Saleh"), db::DateTime::nowUtc());
        withPhone.phone = QStringLiteral("+963944111222");
        await(database().insert(database().members(), withPhone));
    }

    void saveOnline(const std::string& link, const QString& snack, db::CardStatus stored,
                    const std::optional<QString>& error);
    db::AppDatabase& database() { return container->read(frame::appDatabaseProvider); }
    void setOnline(bool on) { container->read(sync::onlineProvider).setState(on); }

    // Reads from the database on each call, so it shows changes made since the last one. The row
    // has to exist, because the result is dereferenced unchecked.
    db::MemberRow memberRow(const QString& id = QStringLiteral("m-1061"))
    {
        db::Query q;
        q.where = QStringLiteral("id = ?");
        q.args.append(db::SqlValue(id));
        return *await(database().selectSingle(database().members(), q));
    }
    QList<db::PendingOpRow> pendingOps() { return await(database().select(database().pendingOps())); }

    // A sync pass as far as the card needs it: the pending operations go up and leave.
    void pushPending()
    {
        // A coroutine lambda without captures: captured values would live in the lambda object,
        // which is gone at the end of this statement, while the parameter self is copied into the
        // coroutine frame. The task is not awaited, so callers may get control back before the
        // push has finished.
        [](CardServer* self) -> QCoro::Task<> {
            QList<server::SyncOp> ops;
            const QList<db::PendingOpRow> rows = co_await self->database().select(self->database().pendingOps());
            for (const db::PendingOpRow& row : rows) {
                server::SyncOp op;
                op.opId = row.opId;
                op.type = row.type;
                op.deviceTime = row.deviceTime.toQDateTime();
                op.performedBy = row.performedBy;
                // The payload is stored as JSON text and goes up as an object.
                op.payload = QJsonDocument::fromJson(row.payload.toUtf8()).object();
                ops << op;
            }
            // With nothing pending there is no request and pushes stays as it is, so the counter
            // tells only of passes that carried something.
            if (ops.isEmpty()) co_return;
            // Named first: GCC 12 mishandles temporaries inside co_await expressions.
            const QString device = QStringLiteral("desk-1");
            const QDateTime sentAt = QDateTime::currentDateTimeUtc();
            // The operations are deleted only after the server has answered. If this throws, the
            // lines below are skipped and the rows stay pending.
            co_await self->api->pushOps(device, ops, sentAt);
            const QString clear = QStringLiteral("DELETE FROM pending_ops");
            const QList<db::SqlValue> none;
            const QSet<QString> tables{QStringLiteral("pending_ops")};
            co_await self->database().customUpdate(clear, none, tables);
            ++self->pushes;
        }(this);
    }

    // Uploads through the API client alone, past the settings state, so this path shows no message
    // and evicts nothing from the logo cache.
    server::Gym uploadLogo(const QByteArray& bytes, const QString& name = QStringLiteral("logo.png"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // Closed before the upload so that all bytes have reached the file the client is about to
        // read.
        f.close();
        return await(container->read(server::apiClientProvider).uploadGymLogo(path));
    }

    // Declared first and so destroyed last, after everything that keeps files in this directory.
    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::optional<QString> token;
    RecordingClient* api = nullptr;
    std::unique_ptr<frame::ProviderContainer> container;
    // Atomic because the server works on another thread than the tests that read it.
    std::atomic<int> logoFetches{0};
    QStringList shared, snacks;
    int pushes = 0;
};

// ---- Sending ------------------------------------------------------------------------

TEST_F(CardServer, SendsAreStoredOnTheMemberAsTheServerAnswers)
{
    // A daily cap of 1 lets the first send through and turns the second into a skip, which gives
    // both outcomes in one test.
    start({{"status", "connected"}, {"daily_cap", "1"}});
    CardService& service = container->read(cardServiceProvider);
    const QString rana = QStringLiteral("m-2");

    // The first send of the day goes out.
    const server::CardMessage first = await(service.sendCard(rana));
    EXPECT_EQ(first.status, QStringLiteral("sent"));
    ASSERT_TRUE(first.sentAt);
    db::MemberRow row = memberRow(rana);
    EXPECT_EQ(row.cardStatus, db::CardStatus::sent);
    ASSERT_TRUE(row.cardSentAt);
    // Compared as milliseconds since the epoch, so the two time types and their time zones don't
    // matter.
    EXPECT_EQ(row.cardSentAt->toQDateTime().toMSecsSinceEpoch(), first.sentAt->toMSecsSinceEpoch());
    EXPECT_EQ(row.cardError, std::nullopt);
    // Copied out because row is overwritten after the second send, and the old time is needed to
    // show that it stayed.
    const db::DateTime sentAt = *row.cardSentAt;

    // The cap is reached: a skip with its reason; the last send's time stays.
    const server::CardMessage second = await(service.sendCard(rana));
    EXPECT_EQ(second.status, QStringLiteral("skipped"));
    row = memberRow(rana);
    EXPECT_EQ(row.cardStatus, db::CardStatus::skipped);
    EXPECT_EQ(row.cardError, QStringLiteral("whatsapp_daily_cap"));
    EXPECT_EQ(row.cardSentAt, sentAt);
    EXPECT_EQ(cardSendConfirmation(second, true), QStringLiteral("Sends tomorrow (daily limit reached)."));

    // The newest message comes first.
    const std::optional<server::CardMessage> last = await(service.lastMessage(rana));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->status, QStringLiteral("skipped"));
    // A member without messages gives no value rather than an error.
    EXPECT_EQ(await(service.lastMessage(QStringLiteral("m-1061"))), std::nullopt);
    // As the screens read it: a failure gives none.
    LastCardMessage& entry = container->read(lastCardMessageProvider, rana);
    // The entry loads on its own after the first read, so the test turns the event loop until a
    // value has arrived and loading has ended.
    ASSERT_TRUE(spinUntil([&] { return entry.hasValue() && !entry.isLoading(); }));
    ASSERT_TRUE(entry.value());
    EXPECT_EQ(entry.value()->error, QStringLiteral("whatsapp_daily_cap"));
    api->offline = true;
    // The entry held a message until now. After the failed reload it is in its Data phase with no
    // value, so neither an error nor the old message remains.
    entry.reload();
    ASSERT_TRUE(spinUntil([&] { return !entry.isLoading(); }));
    EXPECT_EQ(entry.phase(), LastCardMessage::Phase::Data);
    EXPECT_EQ(entry.value(), std::nullopt);
    api->offline = false;

    // No phone on the server: refused, and the row keeps its columns.
    std::exception_ptr refused;
    // The exception is kept as a pointer because cardErrorMessage takes it in that form. If
    // nothing is thrown, the pointer stays null and the ASSERT below reports it.
    try {
        await(service.sendCard(QStringLiteral("m-1061")));
    } catch (...) {
        refused = std::current_exception();
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(cardErrorMessage(refused, true), QStringLiteral("Add a phone number to the member to send the card."));
    EXPECT_EQ(memberRow().cardStatus, db::CardStatus::none);
    // The id travels as one path segment.
    EXPECT_EQ(api->sent.last().path, QStringLiteral("/members/m-1061/card/send"));
}

// ---- The logo cache ------------------------------------------------------------------

TEST_F(CardServer, LogoIsFetchedOnceThenReadFromItsFile)
{
    start();
    const server::Gym gym = uploadLogo(pngOf(40, 20));
    ASSERT_TRUE(gym.logoUrl && gym.logoUrl->startsWith(QStringLiteral("http://127.0.0.1:")));
    CardLogoCache& cache = container->read(cardLogoCacheProvider);
    const QString file = cache.fileFor(*gym.logoUrl);
    // The name is derived from the address alone, so the same address leads back to the same file.
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("card_logo_") + QString::number(logoUrlHash(*gym.logoUrl)));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(dir.filePath(QStringLiteral("support"))).absolutePath());

    // Round 0 downloads the logo and writes its file; round 1 has to find that file, since the
    // fetch count below stays at 1.
    for (int round = 0; round < 2; ++round) {
        const std::optional<QImage> logo = await(cache.load(gym.logoUrl));
        ASSERT_TRUE(logo) << round;
        EXPECT_EQ(logo->size(), QSize(40, 20));
    }
    EXPECT_EQ(logoFetches.load(), 1);
    EXPECT_TRUE(QFileInfo::exists(file));
    // No address and an empty address both give no logo and no exception.
    EXPECT_FALSE(await(cache.load(std::nullopt)));
    EXPECT_FALSE(await(cache.load(QString())));
}

TEST_F(CardServer, AnUploadThroughTheSettingsEvictsTheOldAndNewLogo)
{
    start();
    const server::Gym first = uploadLogo(pngOf(10, 10), QStringLiteral("first.png"));
    CardLogoCache& cache = container->read(cardLogoCacheProvider);
    // Puts the first logo's file in place. Without it, the later check that the file is gone would
    // pass without any eviction.
    ASSERT_TRUE(await(cache.load(first.logoUrl)));
    ASSERT_TRUE(QFileInfo::exists(cache.fileFor(*first.logoUrl)));

    CardSettingsState state;
    // Starts from the real ports and replaces only two, so the upload, the eviction and the
    // messages run as in the app while the session's gym is under the test's control.
    CardSettingsPorts ports = cardSettingsPortsOf(*container);
    ports.logoUrl = [first] { return first.logoUrl; };  // the session's gym, as it was
    std::optional<server::Gym> replaced;
    // Keeps the gym the server answered with, which is where the new logo address comes from.
    ports.replaceGym = [&replaced](server::Gym gym) -> QCoro::Task<> {
        replaced = gym;
        co_return;
    };
    state.setPorts(ports);
    const QString second = dir.filePath(QStringLiteral("second.png"));
    {
        // The inner scope closes the file, and so writes it out in full, before the upload reads
        // it.
        QFile f(second);
        f.open(QIODevice::WriteOnly);
        f.write(pngOf(30, 30));
    }
    await(state.uploadGymLogo(second));
    ASSERT_TRUE(replaced && replaced->logoUrl);
    // Different addresses mean different cache files, so the check on the old file below really
    // concerns the old logo.
    EXPECT_NE(*replaced->logoUrl, *first.logoUrl);
    EXPECT_FALSE(QFileInfo::exists(cache.fileFor(*first.logoUrl)));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Logo uploaded.")});
    EXPECT_FALSE(state.uploading());

    const int before = logoFetches.load();
    const std::optional<QImage> logo = await(cache.load(replaced->logoUrl));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->size(), QSize(30, 30));
    // Exactly one more fetch: the new logo came from the server, not from a file already lying
    // under its name.
    EXPECT_EQ(logoFetches.load(), before + 1);
}

// A plain server of its own, reachable as this machine's name as well as its loopback
// address, for answers the development server never gives.
struct LogoHost {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::atomic<int> hits{0};

    LogoHost()
    {
        // One pixel wide and 4097 high: small in bytes but one over the side limit of 4096, so
        // only that limit can reject it.
        const std::string tall = pngOf(1, 4097).toStdString();
        // The reverse case: an 8 by 8 image padded to 200 KiB, twice the 100 KiB the test allows,
        // so only the byte cap applies.
        const std::string big = pngOfSize(200 * 1024).toStdString();
        const std::string small = pngOf(16, 16).toStdString();
        http.Get("/empty", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            // The status says success, so only the missing body can keep this from becoming a
            // logo.
            res.status = 200;
        });
        // The images are captured by value because the handlers run long after the constructor's
        // locals are gone.
        http.Get("/big.png", [this, big](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(big, "image/png");
        });
        http.Get("/tall.png", [this, tall](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(tall, "image/png");
        });
        http.Get("/logo.png", [this, small](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(small, "image/png");
        });
        // Bound before the thread starts, so port is set by the time the constructor returns.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~LogoHost()
    {
        // Stopping first lets the listening call return; otherwise the join would not end.
        http.stop();
        thread.join();
    }
};

TEST(CardLogoDownload, OnlyAllowedAddressesAndSmallImagesBecomeALogo)
{
    QTemporaryDir dir;
    LogoHost host;
    ASSERT_GT(host.port, 0);
    // The limits are set low here so that small test images can cross them, with the allowed side
    // length just under the height of the tall image.
    CardLogoCache cache(dir.path(), LogoDownloadRules{.maxBytes = 100 * 1024, .maxSide = 4096, .timeoutMs = 5000});
    const QString loopback = QStringLiteral("http://127.0.0.1:%1").arg(host.port);
    // This machine's own name reaches the same server, but it is not a loopback address.
    const QString named = QStringLiteral("http://%1:%2").arg(QHostInfo::localHostName()).arg(host.port);
    const struct {
        const char* name;
        QString url;
        bool logo;
        // Whether a request reaches the server at all, which separates addresses refused
        // beforehand from answers rejected after the download.
        bool fetched;
        bool kept;  // a cache file stays behind
    } cases[] = {
        {"http to loopback", loopback + QStringLiteral("/logo.png"), true, true, true},
        {"an empty body", loopback + QStringLiteral("/empty"), false, true, false},
        {"a body over the cap", loopback + QStringLiteral("/big.png"), false, true, false},
        // Kept as downloaded, like any undecodable file, until an upload evicts it.
        {"an image taller than 4096", loopback + QStringLiteral("/tall.png"), false, true, true},
        {"http to another host", named + QStringLiteral("/logo.png"), false, false, false},
        {"not http at all", QStringLiteral("file:///etc/hostname"), false, false, false},
    };
    for (const auto& c : cases) {
        // hits grows over the whole table, so each case looks only at the difference.
        const int before = host.hits.load();
        const std::optional<QImage> logo = await(cache.load(c.url));
        EXPECT_EQ(logo.has_value(), c.logo) << c.name;
        // The named address leads to the same running server, so 0 hits there means the address
        // itself was turned down, not that a connection failed.
        EXPECT_EQ(host.hits.load() - before, c.fetched ? 1 : 0) << c.name;
        // An empty or oversized body leaves no file, while the tall image does, although it gives
        // no logo either.
        EXPECT_EQ(QFileInfo::exists(cache.fileFor(c.url)), c.kept) << c.name;
    }
}

// ---- The card step after a phone is added --------------------------------------------

struct PhoneForm {
    // Fills in the add-phone form the way a user would, against the container's own ports. Its
    // callback captures this, so a PhoneForm has to stay where it was made.
    membersviews::AddPhoneSheetState state;
    int done = 0;

    PhoneForm(frame::ProviderContainer& c, db::MemberRow member)
    {
        // setUp comes before the number is typed, as it gives the form its member and ports. done
        // counts how often the form reports that it has finished.
        state.setUp(
            std::move(member), membersviews::addPhonePortsOf(c), [this] { ++done; }, [] {});
        state.setPhone(QStringLiteral("0944 123 456"));
    }
};

TEST_F(CardServer, OfflineTheNumberIsSavedAndTheCardShared)
{
    start();
    // Offline, the card step hands the card to the share function instead of asking the server to
    // send it.
    setOnline(false);
    PhoneForm form(*container, memberRow());
    await(form.state.sendCardAfterPhoneSaved());
    EXPECT_TRUE(form.state.saved());
    // The typed 0944 123 456 is stored in international form: the spaces go and the leading 0
    // gives way to +963.
    EXPECT_EQ(memberRow().phone, QStringLiteral("+963944123456"));
    EXPECT_EQ(shared, QStringList{QStringLiteral("m-1061")});
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_EQ(form.done, 1);
    // Checks the requests themselves, since a send that was tried and failed would be recorded
    // too.
    EXPECT_TRUE(api->to(QStringLiteral("POST"), QStringLiteral("/members/m-1061/card/send")).isEmpty());
}

// Online: the number goes up first, then the send; the server's answer is the only message.
void CardServer::saveOnline(const std::string& link, const QString& snack, db::CardStatus stored,
                            const std::optional<QString>& error)
{
    // The link's status is the only difference between the runs; it decides whether the server
    // sends or skips.
    start({{"status", link}});
    setOnline(true);
    PhoneForm form(*container, memberRow());
    await(form.state.sendCardAfterPhoneSaved());
    EXPECT_EQ(snacks, QStringList{snack});
    EXPECT_TRUE(shared.isEmpty());
    // One pass took the new number up. Without it the server would know no phone for m-1061 and
    // refuse the send, as in the test with the refused member above.
    EXPECT_EQ(pushes, 1);
    const db::MemberRow row = memberRow();
    EXPECT_EQ(row.cardStatus, stored);
    EXPECT_EQ(row.cardError, error);
    // This member had no earlier send, so a skip leaves the time empty and only a real send sets
    // it.
    EXPECT_EQ(row.cardSentAt.has_value(), stored == db::CardStatus::sent);
    EXPECT_EQ(form.done, 1);
    // The server's last card message says the same.
    const auto last = await(container->read(cardServiceProvider).lastMessage(QStringLiteral("m-1061")));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->error, error);
}

TEST_F(CardServer, OnlineAPausedLinkGivesOnlyItsSnack)
{
    // A skip is an answer, not a failure: the status and the reason whatsapp_paused are stored,
    // and the reason is turned into the message shown.
    saveOnline("paused", QStringLiteral("Not sent: automatic sending is paused."), db::CardStatus::skipped,
               QStringLiteral("whatsapp_paused"));
}

TEST_F(CardServer, OnlineAConnectedLinkSendsTheCard)
{
    saveOnline("connected", QStringLiteral("Card sent."), db::CardStatus::sent, std::nullopt);
}

TEST_F(CardServer, ANamePulledAfterTheCheckinSurvivesTheSave)
{
    start();
    setOnline(false);
    // Taken before the rename, so the form works from a row whose name is out of date by the time
    // it saves.
    const db::MemberRow asCheckedIn = memberRow();
    // The pull brings a rename while the form is open.
    await(database().customUpdate(QStringLiteral("UPDATE members SET name = 'Ziad K. Karam' WHERE id = 'm-1061'"), {},
                                  {QStringLiteral("members")}));
    PhoneForm form(*container, asCheckedIn);
    await(form.state.sendCardAfterPhoneSaved());
    const db::MemberRow row = memberRow();
    // Writing the whole old row back would have restored the former name here.
    EXPECT_EQ(row.name, QStringLiteral("Ziad K. Karam"));
    EXPECT_EQ(row.phone, QStringLiteral("+963944123456"));
    const QList<db::PendingOpRow> ops = pendingOps();
    // Offline, nothing pushed the operation, so it can still be read from the table.
    ASSERT_EQ(ops.size(), 1);
    // Only the id and the phone go up, so the outdated name can't overwrite the new one on the
    // server either.
    EXPECT_EQ(QJsonDocument::fromJson(ops[0].payload.toUtf8()).object().keys(),
              (QStringList{QStringLiteral("id"), QStringLiteral("phone")}));
}

// ---- The card settings ---------------------------------------------------------------

TEST_F(CardServer, SettingsSavesCarryAllSixKeysAndRunInTheOrderMade)
{
    start();
    CardSettingsState state;
    state.setContainer(*container);
    // The second switch is made without waiting, so its save is requested while the first is still
    // under way.
    state.setShowPhone(true);
    state.setAutoSendOnJoin(true);
    // Both shown at once, while their saves run.
    EXPECT_TRUE(state.shown().showPhone);
    EXPECT_TRUE(state.shown().autoSendOnJoin);
    ASSERT_TRUE(spinUntil([&] { return !state.saving(); }));
    EXPECT_TRUE(state.shown().showPhone);
    EXPECT_TRUE(state.shown().autoSendOnJoin);

    const QList<RecordingClient::Sent> patches = api->to(QStringLiteral("PATCH"), QStringLiteral("/gym"));
    ASSERT_EQ(patches.size(), 2);
    // The second request went out only after the first was answered; had they overlapped, this
    // would be 2.
    EXPECT_EQ(api->mostInFlight, 1);
    // QJsonObject::keys() returns the keys sorted, so this list has to be in alphabetical order.
    const QStringList six{QStringLiteral("accent_logo"), QStringLiteral("auto_send_on_join"),
                          QStringLiteral("brand_color"), QStringLiteral("resend_on_renewal"),
                          QStringLiteral("show_phone"),  QStringLiteral("template_id")};
    for (const auto& p : patches) {
        EXPECT_EQ(p.body.keys(), QStringList{QStringLiteral("settings")});
        EXPECT_EQ(p.body["settings"].toObject().keys(), QStringList{QStringLiteral("card")});
        EXPECT_EQ(p.body["settings"]["card"].toObject().keys(), six);
    }
    // Each request carries the settings as they stood at its own change: the first was made before
    // the second switch, so auto_send_on_join is still false in it. The second must repeat
    // show_phone as true, because it sends all six keys and an old value would switch it off
    // again.
    EXPECT_FALSE(patches[0].body["settings"]["card"]["auto_send_on_join"].toBool());
    EXPECT_TRUE(patches[1].body["settings"]["card"]["auto_send_on_join"].toBool());
    EXPECT_TRUE(patches[1].body["settings"]["card"]["show_phone"].toBool());

    // The server keeps both, and its other settings stay as they were.
    const server::Gym gym = await(container->read(server::apiClientProvider).updateGym(QJsonObject{}));
    EXPECT_TRUE(gym.settings.card.showPhone);
    EXPECT_TRUE(gym.settings.card.autoSendOnJoin);
    // This setting was in none of the requests, so its being there shows that the server merged
    // the card settings into the rest instead of replacing them all.
    EXPECT_EQ(gym.settings.reminderDaysBefore, (QList<qint64>{2, 1}));
    // And the desk's gyms row says what the server answered, so every card follows.
    const QList<db::GymRow> rows = await(database().select(database().gyms()));
    ASSERT_EQ(rows.size(), 1);
    const auto stored = server::GymSettings::fromJson(QJsonDocument::fromJson(rows[0].settings.toUtf8()).object());
    EXPECT_TRUE(stored.card.showPhone);
    EXPECT_TRUE(stored.card.autoSendOnJoin);
}

TEST_F(CardServer, AnOfflineSwitchSpringsBackWithItsText)
{
    start();
    CardSettingsState state;
    state.setContainer(*container);
    // Set after start(), whose login and set-up need the connection.
    api->offline = true;
    state.setResendOnRenewal(true);
    // The new value shows at once, before the request has failed; once saving ends, the former
    // value is back.
    EXPECT_TRUE(state.shown().resendOnRenewal);
    ASSERT_TRUE(spinUntil([&] { return !state.saving(); }));
    EXPECT_FALSE(state.shown().resendOnRenewal);
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Changing these settings needs an internet connection.")});
}

TEST_F(CardServer, ColourCodesAreReadAsTyped)
{
    start();
    // A code is trimmed, given its # if it lacks one and turned to upper case, so 1e64e6 is stored
    // as #1E64E6. Five or seven digits, letters beyond F and an empty text have no stored form.
    const struct {
        const char* typed;
        std::optional<QString> stored;
    } cases[] = {
        {"1e64e6", QStringLiteral("#1E64E6")},
        {" #e61e32 ", QStringLiteral("#E61E32")},
        {"#12345", std::nullopt},
        {"#1234567", std::nullopt},
        {"GG0000", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new state for each case, so an error text or a colour from the case before can't carry
        // over.
        CardSettingsState state;
        state.setContainer(*container);
        // The recorded requests pile up over the table, so each case compares with the number
        // before it.
        const int patches = int(api->to(QStringLiteral("PATCH"), QStringLiteral("/gym")).size());
        // The return value says whether the code could be read, not whether it has been saved; the
        // save itself is waited for below.
        EXPECT_EQ(state.applyColourCode(QString::fromLatin1(c.typed)), c.stored.has_value());
        ASSERT_TRUE(spinUntil([&] { return !state.saving(); }));
        if (c.stored) {
            EXPECT_EQ(state.shown().brandColor, c.stored);
            EXPECT_TRUE(state.colourError().isEmpty());
            const auto sent = api->to(QStringLiteral("PATCH"), QStringLiteral("/gym"));
            ASSERT_EQ(sent.size(), patches + 1);
            EXPECT_EQ(sent.last().body["settings"]["card"]["brand_color"].toString(), *c.stored);
        } else {
            EXPECT_EQ(state.colourError(), QStringLiteral("Enter a colour code like #RRGGBB."));
            // An unreadable code stops on the desk: the error is set and no request goes out.
            EXPECT_EQ(api->to(QStringLiteral("PATCH"), QStringLiteral("/gym")).size(), patches);
        }
    }
}

TEST_F(CardServer, ALogoOfTwoMebibytesIsUploadedAndOneByteMoreIsRefused)
{
    start();
    // The limit is 2 x 1024 x 1024 = 2,097,152 bytes and includes that size itself; the second
    // case is one byte over.
    const struct {
        qint64 size;
        bool uploaded;
    } cases[] = {{2'097'152, true}, {2'097'153, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The messages of the previous case are dropped, because the check below expects exactly
        // one.
        snacks.clear();
        const QString path = dir.filePath(QStringLiteral("logo-%1.png").arg(c.size));
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // Both files hold the same valid 8 by 8 image and differ only in the amount of filler,
            // so the size alone decides.
            f.write(pngOfSize(c.size));
        }
        CardSettingsState state;
        CardSettingsPorts ports = cardSettingsPortsOf(*container);
        state.setPorts(ports);
        const int before = int(api->to(QStringLiteral("POST"), QStringLiteral("/gym/logo")).size());
        await(state.uploadGymLogo(path));
        // The file that is too large is refused before any request is made, so the count stays the
        // same.
        EXPECT_EQ(api->to(QStringLiteral("POST"), QStringLiteral("/gym/logo")).size(), before + (c.uploaded ? 1 : 0));
        EXPECT_EQ(snacks, QStringList{c.uploaded ? QStringLiteral("Logo uploaded.")
                                                 : QStringLiteral("The image is larger than 2 MB.")});
    }
}

}  // namespace
