// A member's card on screen against the development server run in this process: the
// card as loaded and watched, the card page's send and share, the QR sheet's code, and
// the card step after a phone is added at check-in, all through the app's own share.
#include "app/cards/data/member_card.h"
#include "app/cards/core/card_providers.h"
#include "app/cards/data/card_after_phone.h"
#include "app/cards/data/card_logo_cache.h"
#include "app/cards/data/card_service.h"
#include "app/cards/views/card_qr_code.h"
#include "app/cards/views/member_card_state.h"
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
#include "subscriptions_views/fake_save_dialog.h"
#include "subscriptions_views/fake_share.h"
#include "support/async_test.h"
#include "support/published_service.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>

#include <thread>

using namespace korvane;
using namespace korvane::cards;
using korvane::test::await;
using korvane::test::FakeSaveDialog;
using korvane::test::FakeShare;
using korvane::test::PublishedService;
using korvane::test::spinUntil;

namespace member_card_test {

// Wraps a plain value as a task that finishes without ever suspending, for the client
// configuration callbacks that must return a QCoro task. The value is taken by copy, so the task
// owns it.
template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

// Holds only while the language is English and the gym row is still named Test Gym; start() sets
// up both.
const QString kShareText = QStringLiteral("Your membership card at Test Gym. Show the QR code at reception.");

// Each test calls start() itself instead of having a SetUp, so that it can choose the server's
// WhatsApp state first. Requests go over real HTTP to a server on its own thread, while the desk
// side has its own database holding the same members.
class MemberCardTest : public ::testing::Test {
protected:
    // The order matters: the database is closed while the container that owns it still exists, and
    // the container goes before the server its client talks to. The thread is joined last, because
    // listen() has to be ended by stop() or the join would wait forever. The null checks cover a
    // test whose start() ended early.
    void TearDown() override
    {
        if (container) {
            await(container->read(frame::appDatabaseProvider).close());
            container.reset();
        }
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        // qgetenv returns a null array for a variable that was not set and an empty one for a
        // variable set to nothing, so each of the two states is restored as it was.
        if (oldProfile.isNull()) {
            qunsetenv("KORVANE_PROFILE_DIR");
        } else {
            qputenv("KORVANE_PROFILE_DIR", oldProfile);
        }
    }

    // The whatsapp map goes to the server and decides how sends end; the role only sets the desk's
    // session. The server login is the owner's in either case. The function returns void because
    // the ASSERT macros inside it need that.
    void start(std::map<std::string, std::string> whatsapp = {{"status", "connected"}},
               const QString& role = QStringLiteral("owner"))
    {
        ASSERT_TRUE(dir.isValid());
        // Shared cards land in the user's private folder: this test's own.
        oldProfile = qgetenv("KORVANE_PROFILE_DIR");
        qputenv("KORVANE_PROFILE_DIR", dir.path().toUtf8());

        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        // This member has no phone, on the server or in the desk's database, while m-2 has one on
        // both. The tests of refused sends and of the phone form build on m-1061, the tests of
        // completed sends on m-2.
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
        // Port 0 lets the system choose a free port, so parallel runs don't collide. Binding comes
        // before the thread starts because the client's address below needs the port that was
        // chosen.
        const int port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen() holds its thread until stop() is called in TearDown, so it can't run on the
        // test's thread, which has to keep the event loop going.
        thread = std::thread([this] { server->listen(); });

        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        // Reads the member at each request instead of copying it now: it is empty during the login
        // and filled by the login's answer, and later requests then carry that token.
        c.token = [this] { return readyValue(token); };
        c.onUnauthorized = [] {};
        auto http = std::make_unique<server::HttpApiClient>(std::move(c));
        // Logs in before the client is moved into the container below, as http is empty after
        // that. The phone and password are those of the user configured above.
        token = await(http->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;

        // Starts a push and returns at once; the work finishes on the event loop. The local change
        // callback does nothing, so in these tests a push starts only where the app asks for a
        // sync now.
        frame::SyncCallback syncNow = [this] { pushPending(); };
        frame::SyncCallback noPoke = [] {};
        // The app's own share of a loaded card and its share function: only the plug-in
        // at the end is a stand-in.
        container = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider,
                                      db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")))),
            frame::overrideWithValue(frame::localChangeProvider, noPoke),
            frame::overrideWithValue(frame::syncNowProvider, syncNow),
            frame::overrideWithObject(server::apiClientProvider, std::unique_ptr<server::ApiClient>(std::move(http))),
            frame::overrideWith(membersviews::cardAfterPhoneSavedProvider,
                                [](frame::ProviderContainer& c) {
                                    // Puts the real card step behind the provider of the members'
                                    // views, so the phone form tests run through the same card
                                    // code as the card page.
                                    return std::make_unique<membersviews::CardAfterPhoneSaved>(cardAfterPhoneStep(c));
                                }),
            frame::overrideWith(cardLogoCacheProvider, [this](frame::ProviderContainer&) {
                // Keeps cached logos inside the test's own directory, which is removed with the
                // fixture.
                return std::make_unique<CardLogoCache>(dir.filePath(QStringLiteral("support")));
            })});
        // The tests compare whole English sentences, so the language is fixed before any text is
        // built.
        await(container->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        // The page reads the role from this session; a test that replaces the state later changes
        // what an open page offers.
        container->read(members::deskSessionProvider)
            .setState(members::DeskSession{.userId = 1, .role = role, .currency = QStringLiteral("SYP")});
        // Messages are collected in the order they are asked for, with no view to show them. A
        // test that goes through several steps clears the list itself.
        QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::queuedMessageRequested,
                         [this](const QString& text) { snacks << text; });
        // The desk's rows use the ids and numbers seeded on the server, so an operation pushed
        // from here names a member the server has.
        db::MembersCompanion row = db::MembersCompanion::insert(QStringLiteral("m-1061"), QStringLiteral("1061"),
                                                                QStringLiteral("Ziad Karam"), db::DateTime::nowUtc());
        await(database().insert(database().members(), row));
        db::MembersCompanion withPhone = db::MembersCompanion::insert(
            QStringLiteral("m-2"), QStringLiteral("1062"), QStringLiteral("Rana Saleh"), db::DateTime::nowUtc());
        withPhone.phone = QStringLiteral("+963944111222");
        await(database().insert(database().members(), withPhone));
        // The empty settings object chooses no card template, which is how the default ticket
        // comes to be used. The name ends up on the card and in the share text.
        sql(QStringLiteral("INSERT INTO gyms (id, name, slug, country, timezone, currency, locale, settings, whatsapp, "
                           "status) VALUES (1, 'Test Gym', 'test-gym', 'SY', 'Asia/Damascus', 'SYP', 'en', '{}', '{}', "
                           "'active')"),
            QStringLiteral("gyms"));
    }

    // Valid only between start() and TearDown, as the container owns the database.
    db::AppDatabase& database() { return container->read(frame::appDatabaseProvider); }
    // Naming the changed table lets the streams that watch it run again; raw SQL alone would not
    // tell them which table it touched.
    void sql(const QString& text, const QString& table) { await(database().customUpdate(text, {}, {table})); }
    void setOnline(bool on) { container->read(sync::onlineProvider).setState(on); }
    // The result is dereferenced directly, so the id must be that of a stored row. Rows with a
    // deleted_at are not filtered out.
    db::MemberRow memberRow(const QString& id = QStringLiteral("m-1061"))
    {
        db::Query q;
        q.where = QStringLiteral("id = ?");
        q.args.append(db::SqlValue(id));
        return *await(database().selectSingle(database().members(), q));
    }

    // A sync pass as far as the card needs it: the pending operations go up and leave.
    void pushPending()
    {
        // The lambda captures nothing and takes the fixture as a parameter on purpose. The closure
        // is gone at the end of this statement while the coroutine may still be suspended, so a
        // capture would dangle, whereas a parameter is kept in the coroutine's frame. The returned
        // task is dropped and the work carries on by itself.
        [](MemberCardTest* self) -> QCoro::Task<> {
            QList<server::SyncOp> ops;
            const QList<db::PendingOpRow> rows = co_await self->database().select(self->database().pendingOps());
            for (const db::PendingOpRow& row : rows) {
                server::SyncOp op;
                op.opId = row.opId;
                op.type = row.type;
                op.deviceTime = row.deviceTime.toQDateTime();
                op.performedBy = row.performedBy;
                // The payload is stored as JSON text and has to be an object again for the server;
                // text that doesn't parse would give an empty object.
                op.payload = QJsonDocument::fromJson(row.payload.toUtf8()).object();
                ops << op;
            }
            // With nothing queued no request is made.
            if (ops.isEmpty()) co_return;
            const QString device = QStringLiteral("desk-1");
            const QDateTime sentAt = QDateTime::currentDateTimeUtc();
            co_await self->container->read(server::apiClientProvider).pushOps(device, ops, sentAt);
            // Reached only after the push has returned, so operations stay queued when the push
            // throws.
            const QString clear = QStringLiteral("DELETE FROM pending_ops");
            const QList<db::SqlValue> none;
            const QSet<QString> tables{QStringLiteral("pending_ops")};
            co_await self->database().customUpdate(clear, none, tables);
        }(this);
    }

    // The card page's state of a member, once its card is shown.
    std::unique_ptr<MemberCardState> page(const QString& id)
    {
        // The container is set before the member id, since loading the member's card needs the
        // providers. The wait ends on any body other than loading, so a missing member returns as
        // well, with the body missing. It is an EXPECT because ASSERT can't be used in a function
        // that returns a value.
        auto state = std::make_unique<MemberCardState>();
        state->setContainer(*container);
        state->setMemberId(id);
        MemberCardState* s = state.get();
        EXPECT_TRUE(spinUntil([s] { return s->body() != QLatin1String("loading"); }));
        return state;
    }
    // The last card message as the status line reads it, settled.
    void settleLastMessage(const QString& id)
    {
        // The last message is fetched separately from the card, so a page whose body is ready may
        // still be waiting for it.
        LastCardMessage& last = container->read(lastCardMessageProvider, id);
        ASSERT_TRUE(spinUntil([&] { return !last.isLoading(); }));
    }
    QString statusText(const MemberCardState& s) const { return s.status().value(QStringLiteral("text")).toString(); }

    // Declared first and so destroyed last, after the objects that keep their files in it.
    QTemporaryDir dir;
    QByteArray oldProfile;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    // Empty until the login in start(); the client's token callback reads it from here.
    std::optional<QString> token;
    std::unique_ptr<frame::ProviderContainer> container;
    // Stands in for the system's share and records each call; its answer is what the app is told
    // about whether the share was taken. The save dialog below works alike, with an empty answer
    // meaning that the user cancelled.
    PublishedService<FakeShare> share{platform::kShareService};
    PublishedService<FakeSaveDialog> saveDialog{platform::kFileSelectorService};
    QStringList snacks;
};

// An image that can't be read has the size 0 by 0, so a missing or broken file fails the
// comparison instead of stopping the test.
QSize pngSize(const QString& path)
{
    return QImage(path).size();
}

// ---- The card as loaded and watched --------------------------------------------------

TEST_F(MemberCardTest, TheCardFollowsTheMemberTheGymAndItsTemplate)
{
    start();
    MemberCardWatch& watch = container->read(memberCardProvider, QStringLiteral("m-1061"));
    ASSERT_TRUE(spinUntil([&] { return watch.phase() == MemberCardWatch::Phase::Data; }));
    ASSERT_TRUE(watch.value());
    // The gym's settings are still empty here, so this is the template used when none is chosen.
    EXPECT_EQ(watch.value()->cardTemplate.id(), QStringLiteral("plovest-ticket"));
    EXPECT_EQ(watch.value()->bindings.memberName, QStringLiteral("Ziad Karam"));
    EXPECT_EQ(watch.value()->bindings.membershipNumber, QStringLiteral("1061"));
    EXPECT_EQ(watch.value()->bindings.gymName, QStringLiteral("Test Gym"));
    EXPECT_EQ(watch.value()->bindings.language, QStringLiteral("en"));

    // Makes one change in the database and waits until the watch shows it. The predicate is asked
    // again on each turn because the watch may pass through older data or a loading phase first;
    // the SQL is printed when the wait runs out.
    const auto after = [&](const QString& text, const QString& table, const std::function<bool()>& shown) {
        sql(text, table);
        EXPECT_TRUE(spinUntil([&] { return watch.phase() == MemberCardWatch::Phase::Data && shown(); }))
            << text.toStdString();
    };
    after(QStringLiteral("UPDATE members SET name = 'Ziad K. Karam', phone = '+963944000777' WHERE id = 'm-1061'"),
          QStringLiteral("members"), [&] {
              return watch.value() && watch.value()->bindings.memberName == QLatin1String("Ziad K. Karam")
                     && watch.value()->member.phone == QLatin1String("+963944000777");
          });
    // One update changes the gym's name, its template and the phone setting, and the predicate
    // wants all three, so a card built from a mix of old and new settings doesn't pass.
    after(QStringLiteral("UPDATE gyms SET name = 'Iron House', settings = "
                         "'{\"card\": {\"template_id\": \"classic-dark\", \"show_phone\": true}}'"),
          QStringLiteral("gyms"), [&] {
              return watch.value() && watch.value()->cardTemplate == classicCardTemplate()
                     && watch.value()->bindings.gymName == QLatin1String("Iron House")
                     && watch.value()->bindings.settings.showPhone;
          });
    // A stored template of that id replaces the built-in one.
    after(QStringLiteral("INSERT INTO card_templates (id, name, definition, is_default) VALUES ('classic-dark', "
                         "'Stored', '{\"id\": \"classic-dark\", \"sizes\": {\"story\": [600, 900]}, "
                         "\"layers\": [{\"type\": \"qr\", \"bind\": \"member.id\"}]}', 0)"),
          QStringLiteral("card_templates"), [&] {
              // The size 600 by 900 stands only in the stored definition, so seeing it shows that
              // the row was used and not the built-in template with the same id.
              return watch.value() && watch.value()->cardTemplate.canvasSize(CardFormat::story) == QSizeF(600, 900);
          });
    // A deleted member has no card.
    after(QStringLiteral("UPDATE members SET deleted_at = '2026-01-01T00:00:00.000Z' WHERE id = 'm-1061'"),
          QStringLiteral("members"), [&] { return !watch.value(); });
    // The deleted member still has a row and the other id never had one, yet the page ends at the
    // same body for both.
    EXPECT_EQ(page(QStringLiteral("m-1061"))->body(), QStringLiteral("missing"));
    EXPECT_EQ(page(QStringLiteral("no-such-member"))->body(), QStringLiteral("missing"));
}

// ---- Sharing -------------------------------------------------------------------------

TEST_F(MemberCardTest, SharingGoesThroughTheLoadedCardAsItsPng)
{
    start();
    // The add-phone step's share: the member's portrait card with the share text.
    const MemberCardShare shareCard = container->read(memberCardShareProvider);
    // The result tells whether the card went out: true here, false below for a member who doesn't
    // exist, where the plug-in must not be called at all.
    ASSERT_TRUE(await(shareCard(QStringLiteral("m-1061"))));
    ASSERT_EQ(share->calls.size(), 1);
    // The file name has the membership number 1061, not the id m-1061, followed by the format.
    EXPECT_EQ(QFileInfo(share->calls[0].path).fileName(), QStringLiteral("card-1061-story.png"));
    EXPECT_EQ(QFileInfo(share->calls[0].path).absolutePath(),
              QDir(dir.filePath(QStringLiteral("files"))).absolutePath());
    EXPECT_EQ(share->calls[0].mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(share->calls[0].text, kShareText);
    EXPECT_EQ(pngSize(share->calls[0].path), QSize(1080, 1920));
    // A member who is not there shares nothing.
    EXPECT_FALSE(await(shareCard(QStringLiteral("m-gone"))));
    EXPECT_EQ(share->calls.size(), 1);

    // The page: the ticket offers only the portrait, so a square request writes it.
    auto card = page(QStringLiteral("m-1061"));
    EXPECT_FALSE(card->formatChoice());
    // The request is remembered even though the ticket can't honour it: format() answers story for
    // now, and turns to square further down once the template offers it, without a second call.
    card->setFormat(QStringLiteral("square"));
    EXPECT_EQ(card->format(), QStringLiteral("story"));
    // The argument chooses the way out: false hands the image to the share plug-in, true asks for
    // a place to save it.
    await(card->shareNow(false));
    ASSERT_EQ(share->calls.size(), 2);
    EXPECT_EQ(QFileInfo(share->calls[1].path).fileName(), QStringLiteral("card-1061-story.png"));
    EXPECT_EQ(pngSize(share->calls[1].path), QSize(1080, 1920));

    // With the classic template the square is offered, and saved where the user chooses.
    sql(QStringLiteral("UPDATE gyms SET settings = '{\"card\": {\"template_id\": \"classic-dark\"}}'"),
        QStringLiteral("gyms"));
    // The same page stays open, so this waits for the gym's change to reach it through the watched
    // card.
    ASSERT_TRUE(spinUntil([&] { return card->formatChoice(); }));
    EXPECT_EQ(card->format(), QStringLiteral("square"));
    const QString chosen = dir.filePath(QStringLiteral("card.png"));
    // The answer is the path given by the save dialog, empty for a cancel. The shareTakes value is
    // the plug-in's reply and counts only when save is false. An empty snack means that no message
    // may appear.
    struct Step {
        const char* name;
        std::optional<QString> answer;
        bool shareTakes;
        bool save;
        QString snack;
    };
    // These two characters isolate the path from the sentence around it, so that a left to right
    // path keeps its order inside right to left text.
    const QString isolated = QStringLiteral("\u2066%1\u2069");
    // The image is written here before the plug-in is asked, which is why a share that isn't taken
    // can still tell the user where to find it.
    const QString shared = QDir::toNativeSeparators(dir.filePath(QStringLiteral("files/card-1061-square.png")));
    const Step steps[] = {
        {"saved", chosen, true, true,
         QStringLiteral("Image saved to: ") + isolated.arg(QDir::toNativeSeparators(chosen))},
        {"save cancelled", std::nullopt, true, true, QString()},
        {"save into a folder that is not there", dir.filePath(QStringLiteral("gone/card.png")), true, true,
         QStringLiteral("Couldn't prepare the card image. Try again.")},
        {"share taken", std::nullopt, true, false, QString()},
        {"share not taken", std::nullopt, false, false,
         QStringLiteral("The image is ready at: ") + isolated.arg(shared)},
    };
    // All steps run on one page. The snacks and share calls are cleared each time, but the save
    // dialog's record is not, so it can be counted after the loop.
    for (const Step& step : steps) {
        snacks.clear();
        share->calls.clear();
        share->answer = step.shareTakes;
        saveDialog->answer = step.answer;
        await(card->shareNow(step.save));
        EXPECT_EQ(snacks, step.snack.isEmpty() ? QStringList() : QStringList{step.snack}) << step.name;
        // Saving must not open the share as well, and a share makes exactly one call even when it
        // isn't taken.
        EXPECT_EQ(share->calls.size(), step.save ? 0 : 1) << step.name;
        // The busy flag has to drop on every way out, including the cancelled dialog and the
        // failed write.
        EXPECT_FALSE(card->sharing()) << step.name;
    }
    // Only the first step writes to this path, so the size also shows that the later steps left
    // the file alone.
    EXPECT_EQ(pngSize(chosen), QSize(1080, 1080));
    // Three of the five steps save, the cancelled and the failed one included; the two share steps
    // never open the dialog.
    ASSERT_EQ(saveDialog->asked.size(), 3);
    EXPECT_EQ(saveDialog->asked[0].fileName, QStringLiteral("card-1061-square.png"));
}

// ---- The card page's send and status line ---------------------------------------------

TEST_F(MemberCardTest, TheStatusLineFollowsEachSend)
{
    // With a cap of one message a day the first send below uses it up and the second one meets the
    // limit.
    start({{"status", "connected"}, {"daily_cap", "1"}});
    auto card = page(QStringLiteral("m-2"));
    // The status line depends on the last message, so its text is read only after the fetch has
    // ended.
    settleLastMessage(QStringLiteral("m-2"));
    EXPECT_TRUE(card->hasPhone());
    EXPECT_EQ(statusText(*card), QStringLiteral("Not sent to the member yet."));

    struct Step {
        const char* name;
        QString snack;
        QString linePrefix;
        QString role;
    };
    const Step steps[] = {
        {"sent", QStringLiteral("Card sent."), QStringLiteral("Sent "), QStringLiteral("success")},
        {"daily cap reached", QStringLiteral("Sends tomorrow (daily limit reached)."),
         QStringLiteral("Sends tomorrow (daily limit reached)."), QStringLiteral("warning")},
    };
    // The order of the steps matters, as both run against one server and the first uses up the
    // day's only message.
    for (const Step& s : steps) {
        snacks.clear();
        await(card->send());
        EXPECT_FALSE(card->sending()) << s.name;
        EXPECT_EQ(snacks, QStringList{s.snack}) << s.name;
        // The row and the fetched-again last message both reach the line.
        EXPECT_TRUE(spinUntil([&] {
            // Only the start of the line is compared, because what follows "Sent " is not fixed.
            // Waiting for the fetch to end keeps a late answer from changing the line during the
            // next step.
            return statusText(*card).startsWith(s.linePrefix)
                   && !container->read(lastCardMessageProvider, QStringLiteral("m-2")).isLoading();
        })) << s.name
            << ": " << statusText(*card).toStdString();
        EXPECT_EQ(card->status().value(QStringLiteral("role")).toString(), s.role) << s.name;
        // A send put off by the daily limit is a warning and not a failure, so the hint stays
        // empty.
        EXPECT_TRUE(card->failedHint().isEmpty()) << s.name;
    }
    // The link is up, so even the owner is not pointed to its settings.
    EXPECT_FALSE(card->whatsAppSettings());

    // No phone: the send is refused with its reason and the row keeps its columns.
    auto noPhone = page(QStringLiteral("m-1061"));
    EXPECT_FALSE(noPhone->hasPhone());
    snacks.clear();
    await(noPhone->send());
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Add a phone number to the member to send the card.")});
    EXPECT_FALSE(noPhone->sending());
    // The refusal comes before anything is written, so the status is still the one the row was
    // created with.
    EXPECT_EQ(memberRow().cardStatus, db::CardStatus::none);
}

TEST_F(MemberCardTest, ANotLinkedSkipOffersTheWhatsAppSettingsToTheOwnerOnly)
{
    start({{"status", "unlinked"}});
    auto card = page(QStringLiteral("m-2"));
    await(card->send());
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Not sent: WhatsApp isn't linked.")});
    // The send's own refresh of the last message lands before the test changes the row,
    // or it would overwrite the change below.
    ASSERT_TRUE(spinUntil([&] {
        return statusText(*card) == QLatin1String("Not sent: WhatsApp isn't linked.")
               && !container->read(lastCardMessageProvider, QStringLiteral("m-2")).isLoading();
    }));
    EXPECT_TRUE(card->whatsAppSettings());
    // The page stays open while the session changes under it, and the offer is gone at once,
    // without a reload. The message is the same for all roles; only the way to the settings
    // depends on being the owner.
    for (const QString& role : {QStringLiteral("staff"), QStringLiteral("checkin")}) {
        container->read(members::deskSessionProvider)
            .setState(members::DeskSession{.userId = 2, .role = role, .currency = QStringLiteral("SYP")});
        EXPECT_FALSE(card->whatsAppSettings()) << role.toStdString();
    }
    // A failed card shows its hint under the buttons as well as in the line.
    sql(QStringLiteral("UPDATE members SET card_status = 'failed', card_error = NULL WHERE id = 'm-2'"),
        QStringLiteral("members"));
    // Removes the skipped message of the earlier send, so the line has only the row's failed
    // status to go by.
    container->read(lastCardMessageProvider, QStringLiteral("m-2")).setData(std::nullopt);
    const QString failed = QStringLiteral("Sending failed. Check the phone number, then try again.");
    // The hint and the line follow the same change; wait for both.
    ASSERT_TRUE(spinUntil([&] { return card->failedHint() == failed && statusText(*card) == failed; }));
}

TEST_F(MemberCardTest, APageClosedDuringASendConfirmsNothingButStillReportsAFailure)
{
    start();
    auto card = page(QStringLiteral("m-2"));
    // The coroutine runs up to its first suspension inside this call, so the send is already under
    // way when the page is destroyed on the next line. What remains of it must not touch the page.
    QCoro::Task<> sending = card->send();
    card.reset();
    await(std::move(sending));
    EXPECT_TRUE(snacks.isEmpty());
    // Closing the page doesn't cancel the send: the row still gets its result, and only the
    // confirmation is left out.
    EXPECT_EQ(memberRow(QStringLiteral("m-2")).cardStatus, db::CardStatus::sent);

    auto noPhone = page(QStringLiteral("m-1061"));
    // The same order as above, but this send is refused. The message still has to appear, since
    // the user would otherwise take the card as sent.
    QCoro::Task<> refused = noPhone->send();
    noPhone.reset();
    await(std::move(refused));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Add a phone number to the member to send the card.")});
}

// ---- The card step after a phone is added at check-in -----------------------------------

struct PhoneForm {
    // Holds the check-in form's state without its view and counts how often the form reports that
    // it is done. The callback captures this object, so a PhoneForm has to stay where it was
    // built.
    membersviews::AddPhoneSheetState state;
    int done = 0;

    PhoneForm(frame::ProviderContainer& c, db::MemberRow member)
    {
        state.setUp(
            std::move(member), membersviews::addPhonePortsOf(c), [this] { ++done; }, [] {});
        // Typed in the local form with spaces. It is stored as +963944123456: the spaces and the
        // leading 0 go and the country code comes in front.
        state.setPhone(QStringLiteral("0944 123 456"));
    }
};

TEST_F(MemberCardTest, OfflineTheNumberIsSavedAndTheRealCardShared)
{
    start();
    setOnline(false);
    // Taken before the rename, so the form works with the old name. Were the whole row written
    // back on saving, the new name would be lost.
    const db::MemberRow asCheckedIn = memberRow();
    // A rename pulled while the form is open stays, and is what the card shows.
    sql(QStringLiteral("UPDATE members SET name = 'Ziad K. Karam' WHERE id = 'm-1061'"), QStringLiteral("members"));
    PhoneForm form(*container, asCheckedIn);
    await(form.state.sendCardAfterPhoneSaved());
    EXPECT_TRUE(form.state.saved());
    const db::MemberRow row = memberRow();
    EXPECT_EQ(row.phone, QStringLiteral("+963944123456"));
    EXPECT_EQ(row.name, QStringLiteral("Ziad K. Karam"));
    // Offline the card goes to the system's share instead of being sent by the server, in the
    // portrait format and with the same text as from the add-phone step.
    ASSERT_EQ(share->calls.size(), 1);
    EXPECT_EQ(QFileInfo(share->calls[0].path).fileName(), QStringLiteral("card-1061-story.png"));
    EXPECT_EQ(share->calls[0].text, kShareText);
    EXPECT_EQ(pngSize(share->calls[0].path), QSize(1080, 1920));
    EXPECT_TRUE(snacks.isEmpty());
    // Exactly once: the form must finish, but not once for the save and again for the share.
    EXPECT_EQ(form.done, 1);
}

TEST_F(MemberCardTest, OnlineAPausedLinkGivesOnlyItsSnack)
{
    start({{"status", "paused"}});
    setOnline(true);
    PhoneForm form(*container, memberRow());
    await(form.state.sendCardAfterPhoneSaved());
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Not sent: automatic sending is paused.")});
    // A skipped send does not fall back to the share while online; the user gets the reason and
    // nothing else.
    EXPECT_TRUE(share->calls.isEmpty());
    // The reason is kept on the row as a code, apart from the sentence shown to the user.
    EXPECT_EQ(memberRow().cardError, QStringLiteral("whatsapp_paused"));
    EXPECT_EQ(form.done, 1);
}

TEST_F(MemberCardTest, AFailedShareAfterThePhoneKeepsTheSendItLaterMessage)
{
    start();
    setOnline(false);
    // The plug-in will be called but report that the share was not taken.
    share->answer = false;
    PhoneForm form(*container, memberRow());
    await(form.state.sendCardAfterPhoneSaved());
    EXPECT_EQ(share->calls.size(), 1);
    // The message differs from the card page's, which names the image's path. Here the user learns
    // that the number was kept and where to send the card from.
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Number saved; send the card from the member's page.")});
}

// ---- The QR sheet ----------------------------------------------------------------------

TEST(MemberCardSheetTest, TheCodeFillsItsSpaceWithinBoundsAndKeepsAQuietZone)
{
    struct Case {
        double w, h, side;
    };
    // The spaces 150 by 150 and 100 by 2000 both give 160, though neither is that wide: the code
    // would rather overflow than become too small to scan.
    for (const Case c : {Case{300, 900, 258}, Case{150, 150, 160}, Case{1000, 800, 520}, Case{100, 2000, 160}}) {
        EXPECT_DOUBLE_EQ(CardQrCode::sideFor(c.w, c.h), c.side) << c.w << " x " << c.h;
    }

    CardQrCode code;
    // The 36 characters in lower case need byte mode. They don't fit version 2 at level M, which
    // takes 26 bytes, but do fit version 3, which is 17 + 4 * 3 = 29 modules wide.
    code.setValue(QStringLiteral("0b9d3f6e-6f1c-4b7a-9a57-6d2d2b1c9e41"));
    ASSERT_EQ(code.modules(), 29);  // version 3 at level M
    // Chosen so that a module is a whole number of pixels: 29 modules and a quiet zone of 4 on
    // each side make 37, and 370 / 37 = 10. The quiet zone is then 40 pixels.
    const int side = 370;
    EXPECT_DOUBLE_EQ(code.quietZone(side), 4.0 * side / 37);
    code.setWidth(side);
    code.setHeight(side);
    QImage shown(side, side, QImage::Format_ARGB32);
    // Red is neither the paper nor the ink, so a pixel that was never painted can't pass for
    // either.
    shown.fill(Qt::red);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&shown);
        code.paint(&p);
    }
    // Quiet zone of snow-white, then the finder pattern's dark corner in graphite.
    EXPECT_EQ(shown.pixelColor(5, 5), CardQrCode::paper());
    // With modules of 10 pixels the quiet zone covers 0 to 39 and the first module 40 to 49, so 38
    // is still paper and 42 is already ink. On the far side the zone starts at 330, which puts 365
    // inside it.
    EXPECT_EQ(shown.pixelColor(38, 38), CardQrCode::paper());
    EXPECT_EQ(shown.pixelColor(42, 42), CardQrCode::ink());
    EXPECT_EQ(shown.pixelColor(side - 5, side - 5), CardQrCode::paper());
}

}  // namespace member_card_test
