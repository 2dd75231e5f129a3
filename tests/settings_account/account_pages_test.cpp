// The account pages on a fake server: the deletion request's body and failures, the
// data export (offline, without an address, refused, unreadable), links that do not
// open, the contact rows, the about page's version, and the support button's number.
#include "app/settings/views/account_pages.h"
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/server/server_providers.h"
#include "app/server/session/session_providers.h"
#include "app/server/session/session_repository.h"
#include "app/server/views/session_screens.h"
#include "app/settings/core/update_providers.h"
#include "app/settings/data/account_actions.h"
#include "app/sync/engine/sync_bindings.h"
#include "fake_gym_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::settingsviews;
using korvane::test::await;
using korvane::test::dataAnswer;

namespace account_pages_test {

// Drives the account pages' controllers directly, without any QML, against a fake server whose
// answers are functions keyed by method and path. Two rigs supply the surroundings: one has no
// session and records requests, the other restores a saved session from a database. Both replace
// the function that opens links, so a test sees the addresses and decides whether opening
// succeeds. Messages to the user are collected from the app's messenger and compared as exact
// English or Arabic text.
const QString kGeneric =
    QStringLiteral("Something went wrong. Please try again, and contact support if it keeps happening.");
const QString kExportOffline = QStringLiteral("Export needs an internet connection.");
const QString kOpenFailed = QStringLiteral("Couldn't open that app on this device.");

// The surroundings of a page without a session. The temporary directory is declared first and so
// is destroyed last, after the container whose preferences file lies in it. The callbacks hold
// this, so a rig must stay where it was built.
struct Rig {
    QTemporaryDir dir;
    // The container owns the fake server; this pointer is for setting answers and reading what was
    // sent, and is valid as long as c.
    test::FakeGymServer* server = nullptr;
    std::unique_ptr<frame::ProviderContainer> c;
    QStringList snacks;
    QList<frame::SnackAction> actionSnacks;
    QList<QUrl> opened;
    // What the replaced opener answers. It is read at each call, so a test can change it halfway
    // with the same page.
    bool opens = true;

    explicit Rig(server::SupportInfo support = {})
    {
        auto fake = std::make_unique<test::FakeGymServer>();
        server = fake.get();
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(server::apiClientProvider, std::unique_ptr<server::ApiClient>(std::move(fake))),
            frame::overrideWithValue(frame::platformInfoProvider,
                                     frame::AppDeviceInfo{"1.4.2", "57", "windows", "DESK-1"}),
            frame::overrideWithValue(
                settings::deploymentSettingsProvider,
                settings::DeploymentSettings::fromIni(
                    QString(),
                    settings::DeploymentSettings::Overrides{.api = QStringLiteral("https://api.korvane.test"),
                                                            .web = QStringLiteral("https://korvane.test"),
                                                            .whatsAppChat = {}})),
            frame::overrideWith(session::supportContactsProvider, [support](frame::ProviderContainer&) {
                return std::make_unique<frame::Computed<server::SupportInfo>>(
                    [support] { return support; }, std::initializer_list<frame::Notifier*>{});
            })});
        // The expected texts are English, so the locale is fixed here and does not depend on the
        // machine running the tests.
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        auto& messenger = c->read(frame::messengerKeyProvider);
        // Plain messages and messages with an action come through separate signals and are kept in
        // separate lists, so a test can tell that the one kind was shown and not the other.
        QObject::connect(&messenger, &frame::AppMessenger::messageRequested, [this](const QString& t) { snacks << t; });
        QObject::connect(&messenger, &frame::AppMessenger::actionMessageRequested,
                         [this](const frame::SnackAction& s) { actionSnacks << s; });
    }

    // Builds a page on this rig's container. The opener records the address even when it reports
    // failure, so a failed attempt still shows in opened. The page must be gone before the rig, as
    // its opener and container point into it.
    template <typename Page>
    std::unique_ptr<Page> page()
    {
        auto p = std::make_unique<Page>();
        p->setContainer(c.get());
        p->opener = [this](const QUrl& u) {
            opened << u;
            return opens;
        };
        return p;
    }
};

// Makes a server answer that throws the given refusal. The return type is spelled out because the
// body has no return statement; the lambda would otherwise count as void and not fit the function
// type.
std::function<QJsonObject()> failWith(server::ApiErrorCode code, std::optional<QString> message = std::nullopt)
{
    return [code, message]() -> QJsonObject { throw server::ApiException(code, message); };
}

// Whitespace around the note is cut before sending. A note of blanks only is treated like none,
// and the body is then an empty object without the note key.
TEST(DeleteAccountPage, SendsTheTrimmedNoteOrAnEmptyObject)
{
    const struct {
        const char* typed;
        QJsonObject body;
    } cases[] = {
        {"", QJsonObject{}},
        {"   \n  ", QJsonObject{}},
        {"  please call after 5  ", QJsonObject{{"note", "please call after 5"}}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.server->answers.insert(QStringLiteral("POST /account/deletion-request"), [] { return QJsonObject{}; });
        auto page = rig.page<DeleteAccountController>();
        page->setNote(QString::fromUtf8(c.typed));
        await(page->sendTask());
        const auto sent = rig.server->to("POST", "/account/deletion-request");
        ASSERT_EQ(sent.size(), 1) << c.typed;
        EXPECT_EQ(sent[0].body, c.body) << c.typed;
        EXPECT_TRUE(page->done()) << c.typed;
        EXPECT_FALSE(page->sending()) << c.typed;
    }
}

// Each row fails once and then succeeds on the same page, which shows that a failure leaves the
// form ready for another try. The server's own text wins over the built-in wording, and an
// exception that is not an API refusal ends in the generic text.
TEST(DeleteAccountPage, FailuresShowTheirTextKeepTheNoteAndTheFormUsable)
{
    const struct {
        const char* name;
        std::function<QJsonObject()> answer;
        QString error;
    } cases[] = {
        {"network", failWith(server::ApiErrorCode::network),
         QStringLiteral("An internet connection is needed to send the request.")},
        {"server text", failWith(server::ApiErrorCode::server, QStringLiteral("Try later.")),
         QStringLiteral("Try later.")},
        {"rate limited", failWith(server::ApiErrorCode::rateLimited),
         QStringLiteral("Too many attempts. Wait a minute and try again.")},
        {"no answer of any kind", []() -> QJsonObject { throw std::logic_error("broken"); }, kGeneric},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.server->answers.insert(QStringLiteral("POST /account/deletion-request"), c.answer);
        auto page = rig.page<DeleteAccountController>();
        page->setNote(QStringLiteral("a note"));
        await(page->sendTask());
        EXPECT_EQ(page->errorText(), c.error) << c.name;
        EXPECT_FALSE(page->sending()) << c.name;
        EXPECT_FALSE(page->done()) << c.name;
        EXPECT_EQ(page->note(), QStringLiteral("a note")) << c.name;
        // Another try clears the text and goes through.
        rig.server->answers.insert(QStringLiteral("POST /account/deletion-request"), [] { return QJsonObject{}; });
        // The note typed before the failure is still set, so this sends without entering it again.
        await(page->sendTask());
        EXPECT_TRUE(page->errorText().isEmpty()) << c.name;
        EXPECT_TRUE(page->done()) << c.name;
    }
}

TEST(DeleteAccountPage, OpensTheDeletionPageOnTheWebHost)
{
    Rig rig;
    auto page = rig.page<DeleteAccountController>();
    // The address is shown without its scheme, while the opener below receives the full https
    // link. Both come from the web host in the rig's deployment settings.
    EXPECT_EQ(page->pageAddress(), QStringLiteral("korvane.test/delete-account"));
    // Signed out (or staff, checkin): the account text, not the gym's.
    EXPECT_TRUE(page->body().startsWith(QStringLiteral("Your account is removed from the gym")));
    page->openDeletionPage();
    ASSERT_EQ(rig.opened.size(), 1);
    EXPECT_EQ(rig.opened[0], QUrl(QStringLiteral("https://korvane.test/delete-account")));
    EXPECT_TRUE(rig.snacks.isEmpty());
    // The same page and address again, now with an opener that fails. The list was empty after the
    // first try, so the one message belongs to this one.
    rig.opens = false;
    page->openDeletionPage();
    EXPECT_EQ(rig.snacks, QStringList{kOpenFailed});
}

TEST(DataExportTile, OfflineSaysSoAtOnceAndSendsNothing)
{
    // Either sign of being offline is enough: a last sync that failed on the network, or the
    // online state being false. Each gets its own rig, so the other sign stays at its default and
    // can't be what stops the export.
    for (const bool byLastSync : {false, true}) {
        Rig rig;
        if (byLastSync) {
            rig.c->read(sync::lastSyncErrorProvider).setState(server::ApiErrorCode::network);
        } else {
            rig.c->read(sync::onlineProvider).setState(false);
        }
        auto tile = rig.page<DataExportController>();
        await(tile->exportTask());
        EXPECT_EQ(rig.snacks, QStringList{kExportOffline}) << byLastSync;
        // The message comes from the app's own state, before any request. Without this check a
        // request that failed on the network would look the same, because it shows the same text.
        EXPECT_TRUE(rig.server->sent.isEmpty()) << byLastSync;
        EXPECT_FALSE(tile->busy()) << byLastSync;
    }
}

TEST(DataExportTile, OpensTheAnswersAddressAndEndsQuietlyWithoutOne)
{
    const QString key = QStringLiteral("POST /gym/export-link");
    Rig rig;
    // The answer is a function, so it can serve the repeated exports below until another one is
    // put under the same key.
    rig.server->answers.insert(key, [] { return dataAnswer({{"url", "https://files.korvane.test/e/1.xlsx"}}); });
    auto tile = rig.page<DataExportController>();
    await(tile->exportTask());
    ASSERT_EQ(rig.server->to("POST", "/gym/export-link").size(), 1);
    // Index 0 covers all requests, not just those to this path, so it also shows that nothing was
    // sent before the export.
    EXPECT_EQ(rig.server->sent[0].body, (QJsonObject{{"dataset", "all"}, {"format", "xlsx"}}));
    EXPECT_EQ(rig.opened, QList<QUrl>{QUrl(QStringLiteral("https://files.korvane.test/e/1.xlsx"))});
    EXPECT_FALSE(tile->busy());

    // A link that does not open is not reported.
    rig.opens = false;
    await(tile->exportTask());
    EXPECT_TRUE(rig.snacks.isEmpty());

    // Without "url" (absent, not a text, empty): nothing opens, nothing is said, busy clears.
    for (const QJsonObject& data : {QJsonObject{}, QJsonObject{{"url", 7}}, QJsonObject{{"url", ""}}}) {
        // The opener has been failing since the step above but still records addresses. The
        // cleared list therefore has to stay empty, which shows that the opener was not called at
        // all.
        rig.opened.clear();
        rig.server->answers.insert(key, [data] { return dataAnswer(data); });
        await(tile->exportTask());
        EXPECT_TRUE(rig.opened.isEmpty());
        EXPECT_TRUE(rig.snacks.isEmpty());
        EXPECT_FALSE(tile->busy());
    }
}

// Here the app believes it is online and the request itself fails. A network error then gives the
// same text as the check made beforehand. The last row answers successfully, but data is an array
// where an object is needed, and that ends in the generic text instead of a silent stop.
TEST(DataExportTile, RefusalsAndUnreadableAnswersShowTheirText)
{
    const struct {
        const char* name;
        std::function<QJsonObject()> answer;
        QString snack;
    } cases[] = {
        {"network", failWith(server::ApiErrorCode::network), kExportOffline},
        {"rate limited", failWith(server::ApiErrorCode::rateLimited),
         QStringLiteral("Too many exports this hour. Please try again later.")},
        {"forbidden", failWith(server::ApiErrorCode::forbidden), QStringLiteral("Only the gym owner can do this.")},
        {"data not an object",
         [] {
             return QJsonObject{{"data", QJsonArray{1}}};
         },
         kGeneric},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.server->answers.insert(QStringLiteral("POST /gym/export-link"), c.answer);
        auto tile = rig.page<DataExportController>();
        await(tile->exportTask());
        EXPECT_EQ(rig.snacks, QStringList{c.snack}) << c.name;
        EXPECT_TRUE(rig.opened.isEmpty()) << c.name;
        EXPECT_FALSE(tile->busy()) << c.name;
    }
}

// Checks the list of channels first as a plain function and then the page that shows it. Rows come
// in the order WhatsApp, phone, email. The chat link keeps only the digits, so +963 944-000-100
// gives 963944000100, while the tel link keeps its plus sign.
TEST(ContactPage, RowsForTheChannelsThereAndLinksToEach)
{
    const QUrl chat(QStringLiteral("https://wa.me"));
    const auto keys = [](const QList<settings::ContactChannel>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.key;
        return out;
    };
    server::SupportInfo all;
    all.whatsapp = QStringLiteral("+963 944-000-100");
    all.phone = QStringLiteral("+963944000200");
    all.email = QStringLiteral("help@korvane.test");
    const auto rows = settings::contactChannelsOf(all, chat);
    EXPECT_EQ(keys(rows), (QStringList{"whatsapp", "phone", "email"}));
    EXPECT_EQ(rows[0].link, QUrl(QStringLiteral("https://wa.me/963944000100")));
    EXPECT_EQ(rows[1].link.toString(), QStringLiteral("tel:+963944000200"));
    EXPECT_EQ(rows[2].link.toString(), QStringLiteral("mailto:help@korvane.test"));

    server::SupportInfo emailOnly;
    // A number that is set but empty counts as no channel; otherwise a row with a link to nobody
    // would appear.
    emailOnly.whatsapp = QString();
    emailOnly.email = QStringLiteral("help@korvane.test");
    EXPECT_EQ(keys(settings::contactChannelsOf(emailOnly, chat)), QStringList{"email"});
    EXPECT_TRUE(settings::contactChannelsOf({}, chat).isEmpty());

    // Without a session: no rows, only the text that they are not configured.
    Rig rig;
    auto page = rig.page<ContactController>();
    EXPECT_TRUE(page->channels().isEmpty());
    EXPECT_EQ(page->intro(), QStringLiteral("Support channels aren't configured yet. Open the app with an internet "
                                            "connection to load them."));
}

// Uses one page for both languages, so the line has to be worked out again on each call and not
// kept from the first. Language and digits are separate settings: the Arabic words come from the
// first and the eastern digits from the second. The dots of 1.4.2 stay as they are.
TEST(AboutPage, VersionLineInTheGymsDigits)
{
    Rig rig;
    auto page = rig.page<AboutController>();
    EXPECT_EQ(page->versionLine(), QStringLiteral("Version 1.4.2 (build 57)"));
    await(rig.c->read(frame::localeProvider).setLocale(QStringLiteral("ar")));
    await(rig.c->read(frame::digitStyleProvider).setDigitStyle(frame::DigitSetting::eastern));
    EXPECT_EQ(page->versionLine(), QStringLiteral("الإصدار ١.٤.٢ (بناء ٥٧)"));
    EXPECT_FALSE(page->signedIn());
    EXPECT_TRUE(page->termsLine().isEmpty());
}

// A session restored from the desk's copy, as at start-up; the server is never reached.
class MemorySecureStore : public server::SecureStore {
public:
    // An unknown key gives no value instead of an empty text, so a missing token can be told from
    // a blank one. Key and value are passed by copy because these are coroutines, whose reference
    // parameters could outlive what they refer to.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
    // Starts with a stored token, as on a desk that has signed in before; the saved session is
    // restored alongside it.
    QHash<QString, QString> values{{QStringLiteral("auth.token"), QStringLiteral("tok-1")}};
};

// The surroundings of a page with a restored session. The constructor saves a session to the
// database and then lets the session controller load it, so pages read it the way they would after
// a restart. As in the other rig, the directory outlives the container and the callbacks hold
// this.
struct SignedIn {
    QTemporaryDir dir;
    std::unique_ptr<frame::ProviderContainer> c;
    QStringList snacks;
    QList<QUrl> opened;
    bool opens = true;

    SignedIn(server::UserRole role, server::SupportInfo support, std::optional<server::LegalInfo> legal)
    {
        std::vector<frame::ProviderOverride> o{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithValue(frame::platformInfoProvider,
                                     frame::AppDeviceInfo{"1.4.2", "57", "windows", "DESK-1"}),
            frame::overrideWith(server::secureStoreProvider,
                                [](frame::ProviderContainer&) { return std::make_unique<MemorySecureStore>(); }),
            frame::overrideWith(frame::appDatabaseProvider,
                                [this](frame::ProviderContainer&) {
                                    // The database is a file in the rig's own directory, so each
                                    // rig starts with an empty one.
                                    return db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")));
                                }),
            frame::overrideWith(server::apiClientProvider, [](frame::ProviderContainer&) {
                return std::unique_ptr<server::ApiClient>(std::make_unique<test::FakeGymServer>());
            })};
        // The session's own bindings are added to the replacements above, so the real session code
        // runs on the in-memory store, the temporary database and the fake server.
        for (auto& b : session::sessionBindings()) o.push_back(std::move(b));
        c = std::make_unique<frame::ProviderContainer>(std::move(o));
        session::Session s;
        s.user.id = 3;
        s.user.name = QStringLiteral("Desk");
        s.user.phone = QStringLiteral("+963944000003");
        s.user.role = role;
        s.gym.id = 1;
        s.gym.name = QStringLiteral("Test Gym");
        s.gym.slug = QStringLiteral("test-gym");
        s.gym.country = QStringLiteral("SY");
        s.gym.timezone = QStringLiteral("Asia/Damascus");
        s.gym.currency = QStringLiteral("SYP");
        s.gym.locale = QStringLiteral("en");
        s.support = support;
        s.legal = legal;
        // The session has to be in the database before the controller is first read, because the
        // controller loads it at that point. Waiting for its future makes sure that the load has
        // finished before a page asks for the role or the gym.
        await(session::SessionRepository(c->read(frame::appDatabaseProvider)).save(s));
        await(session::sessionController(*c).future());
        // Set after the session is loaded, so the expected English texts hold whatever the load
        // did to the language.
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        QObject::connect(&c->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         [this](const QString& t) { snacks << t; });
    }
    // Spins the event loop briefly so that work already queued can finish while the database is
    // open. The close is awaited here, in the destructor's body, because the container and then
    // the directory are destroyed right after it.
    ~SignedIn()
    {
        korvane::test::spinFor(20);
        await(c->read(frame::appDatabaseProvider).close());
    }

    template <typename Page>
    std::unique_ptr<Page> page()
    {
        auto p = std::make_unique<Page>();
        p->setContainer(c.get());
        p->opener = [this](const QUrl& u) {
            opened << u;
            return opens;
        };
        return p;
    }
};

// The owner's request concerns the gym, so it gets a different text from that of staff and
// check-in users. The terms line depends on the version alone: the legal links are empty in these
// rows and the line still appears, and without legal information it is empty.
TEST(SignedInAccountPages, DeletionTextFollowsTheRoleAboutShowsTheGymAndTerms)
{
    const QString ownerStart = QStringLiteral("Once the request is confirmed, the korvane team contacts you");
    const QString accountStart = QStringLiteral("Your account is removed from the gym within 30 days");
    const struct {
        server::UserRole role;
        QString start;
    } cases[] = {{server::UserRole::owner, ownerStart},
                 {server::UserRole::staff, accountStart},
                 {server::UserRole::checkin, accountStart}};
    for (const auto& c : cases) {
        SignedIn rig(c.role, {}, server::LegalInfo{.privacyUrl = {}, .termsUrl = {}, .version = "2026-10"});
        // Stops the test if no session was restored. The page shows the account text when signed
        // out too, so the staff and check-in rows could otherwise pass without testing the role.
        ASSERT_NE(session::sessionController(*rig.c).session(), nullptr);
        EXPECT_TRUE(rig.page<DeleteAccountController>()->body().startsWith(c.start))
            << server::wireText(c.role).toStdString();
        auto about = rig.page<AboutController>();
        EXPECT_TRUE(about->signedIn());
        EXPECT_EQ(about->gymName(), QStringLiteral("Test Gym"));
        // The version stands between the isolate characters U+2066 and U+2069, which keep it
        // reading left to right inside Arabic text.
        EXPECT_EQ(about->termsLine(), QStringLiteral("Terms version \u20662026-10\u2069"));
    }
    SignedIn noLegal(server::UserRole::owner, {}, std::nullopt);
    EXPECT_TRUE(noLegal.page<AboutController>()->termsLine().isEmpty());
}

TEST(SignedInAccountPages, ContactRowsComeFromTheSessionAndOpenTheirApps)
{
    server::SupportInfo support;
    support.whatsapp = QStringLiteral("+963 944-000-100");
    support.email = QStringLiteral("help@korvane.test");
    // No phone number is given, so two rows are expected out of three possible ones. The check-in
    // role shows that contacts are not reserved for the owner.
    SignedIn rig(server::UserRole::checkin, support, std::nullopt);
    auto page = rig.page<ContactController>();
    EXPECT_EQ(page->intro(), QStringLiteral("The korvane team is here to help. Pick a channel:"));
    const QVariantList rows = page->channels();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("label").toString(), QStringLiteral("WhatsApp"));
    // The row shows the number as it was stored, spaces and dashes included, inside isolate
    // characters so that the plus sign stays in front in right-to-left text. Only the link is
    // reduced to digits.
    EXPECT_EQ(rows[0].toMap().value("value").toString(), QStringLiteral("\u2066+963 944-000-100\u2069"));
    EXPECT_EQ(rows[1].toMap().value("label").toString(), QStringLiteral("Email"));

    page->openChannel(QStringLiteral("whatsapp"));
    EXPECT_EQ(rig.opened, QList<QUrl>{QUrl(QStringLiteral("https://wa.me/963944000100"))});
    EXPECT_TRUE(rig.snacks.isEmpty());
    // From here opening fails. The address is still recorded, and unlike the export link, a
    // contact that does not open is reported.
    rig.opens = false;
    page->openChannel(QStringLiteral("email"));
    EXPECT_EQ(rig.opened.last().toString(), QStringLiteral("mailto:help@korvane.test"));
    EXPECT_EQ(rig.snacks, QStringList{kOpenFailed});
}

// The button gets its number from the support contacts the rig was built with, not from a session.
// The opener here refuses, so the chat address is recorded and the fallback appears: a message
// that carries the number and an action to copy it. The message must come with its action, so the
// list of plain ones stays empty until the action has run.
TEST(SupportButton, AChatThatDoesNotOpenOffersTheNumberToCopy)
{
    server::SupportInfo support;
    support.whatsapp = QStringLiteral("+963 944 000 100");
    Rig rig(support);
    sessionviews::SupportButtonController button;
    button.setContainer(rig.c.get());
    QList<QUrl> opened;
    button.opener = [&](const QUrl& u) {
        opened << u;
        return false;
    };
    button.openChat(QStringLiteral("Hello"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded), QStringLiteral("https://wa.me/963944000100?text=Hello"));
    ASSERT_EQ(rig.actionSnacks.size(), 1);
    // Copied out of the list, so the snack and its action stay usable whatever is added to the
    // list afterwards.
    const frame::SnackAction snack = rig.actionSnacks[0];
    EXPECT_EQ(snack.text, QStringLiteral("Couldn't open WhatsApp. Message us on \u2066+963 944 000 100\u2069"));
    EXPECT_EQ(snack.actionLabel, QStringLiteral("Copy number"));
    EXPECT_EQ(snack.durationMs, 4000);
    EXPECT_TRUE(rig.snacks.isEmpty());

    // The action: the number as stored on the clipboard, then "Number copied".
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(snack.onAction);
    snack.onAction();
    // The copied text has no isolate characters, unlike the message above; they would travel along
    // into whatever the user pastes the number into.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+963 944 000 100"));
    EXPECT_EQ(rig.snacks, QStringList{QStringLiteral("Number copied")});
}

}  // namespace account_pages_test
