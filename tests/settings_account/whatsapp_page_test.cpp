// The gym's WhatsApp page on a fake server and virtual time: the link with its QR code,
// the 3 s status poll and its end, the renewal of an expired code, the pulse, the number
// and receipt saves, unlinking, and the settings row's relink warning.
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/server/server_providers.h"
#include "app/settings/data/whatsapp_link.h"
#include "app/settings/views/whatsapp_screen.h"
#include "fake_gym_server.h"
#include "support/async_test.h"
#include "support/fake_timer_service.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

using namespace korvane;
using namespace korvane::settingsviews;
using korvane::test::await;
using korvane::test::dataAnswer;
using korvane::test::spinUntil;
using server::WhatsAppStatus;

namespace {

// The exact text expected when a server answer can't be read, such as "data" holding a string
// where an object belongs. Tests compare the whole string.
const QString kGeneric =
    QStringLiteral("Something went wrong. Please try again, and contact support if it keeps happening.");
// Start of the virtual clock. Some answers below spell the expiry out as "2026-12-17T09:01:00Z",
// which is this moment plus 60 s, so moving the start means moving those literals too.
const QDateTime kT0(QDate(2026, 12, 17), QTime(9, 0), QTimeZone::utc());

// Encodes a real PNG in memory, so the decode path runs on true image bytes and no fixture file is
// needed. The 21 by 21 size is checked again in the QR test.
QByteArray samplePng()
{
    QImage image(21, 21, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString qrOf(const QByteArray& png)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The gym each Rig starts with. The stored number is in E.164 form while the page shows its
// national part, 944000000, so the number and the country have to change together.
server::Gym sampleGym()
{
    server::Gym g;
    g.id = 1;
    g.name = QStringLiteral("Test Gym");
    g.country = QStringLiteral("SY");
    g.timezone = QStringLiteral("Asia/Damascus");
    g.currency = QStringLiteral("SYP");
    g.locale = QStringLiteral("en");
    g.whatsapp.number = QStringLiteral("+963944000000");
    g.whatsapp.provider = server::WhatsAppProvider::evolution;
    return g;
}

// Builds the answer from a real GymWhatsApp through toJson, so it keeps the shape the client
// parses. The word must be one whatsAppStatusFromWire knows, because its optional is dereferenced
// unchecked. The number is the sample's, even when the session's gym has a different one.
QJsonObject statusAnswer(const char* status)
{
    server::GymWhatsApp w = sampleGym().whatsapp;
    w.status = *server::whatsAppStatusFromWire(QString::fromLatin1(status));
    return dataAnswer(w.toJson());
}

// The page with its server, clock, timers and session gym in the test's hands.
struct Rig {
    // Declared first so it is destroyed last: members go in reverse order, and the preferences
    // file inside this directory must outlast the container that uses it.
    QTemporaryDir dir;
    // These three pointers own nothing. The fakes are handed to the container's overrides, and
    // repo stays null until the repository provider is first read and its factory runs.
    test::FakeGymServer* server = nullptr;
    test::FakeTimerService* timers = nullptr;
    settings::WhatsAppRepository* repo = nullptr;
    // Stands in for the session's gym. The repository reads and replaces it through the port, so
    // tests can check here what a request changed.
    std::optional<server::Gym> gym = sampleGym();
    // Must stay above page: the controller holds a raw pointer to this container and therefore has
    // to be destroyed before it.
    std::unique_ptr<frame::ProviderContainer> c;
    std::unique_ptr<WhatsAppSettingsController> page;
    // Messages shown to the user, in order. They add up over a test unless it clears them.
    QStringList snacks;
    QDateTime now = kT0;
    int pulses = 0;
    // What the server answers to the link request; expires 60 s after now unless told.
    QDateTime expiresAt = kT0.addSecs(60);
    // Two separate answers: linkStatus goes out with the POST that starts a link, status with the
    // GET that polls it. A test can thus start a link normally and then let the poll report
    // something else.
    QString linkStatus = QStringLiteral("linking");
    QString status = QStringLiteral("linking");

    // The overrides and answers capture this, so a Rig has to stay where it was built. Its
    // move-only and uncopyable members already prevent a copy.
    Rig()
    {
        auto fake = std::make_unique<test::FakeGymServer>();
        // Taken before the unique_ptr is moved into the override below; afterwards fake is empty.
        server = fake.get();
        auto timer = std::make_unique<test::FakeTimerService>();
        timers = timer.get();
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(server::apiClientProvider, std::unique_ptr<server::ApiClient>(std::move(fake))),
            frame::overrideWithObject(frame::timerServiceProvider,
                                      std::unique_ptr<frame::TimerService>(std::move(timer))),
            frame::overrideWith(settings::whatsAppRepositoryProvider, [this](frame::ProviderContainer& c) {
                // The port reads gym afresh at each call, so a test may change rig.gym directly
                // and the next read sees it.
                settings::SessionGymPort port;
                port.gym = [this] { return gym; };
                port.replaceGym = [this](server::Gym g) -> QCoro::Task<> {
                    // The new gym is stored before sessionChanged, so whoever reads the session in
                    // response finds the new value and not the old one.
                    gym = std::move(g);
                    repo->sessionChanged();
                    co_return;
                };
                // Here c is the factory's parameter, which hides the Rig's member of the same
                // name. repo is filled before the factory returns, so it is set by the time the
                // repository can call replaceGym.
                auto r = std::make_unique<settings::WhatsAppRepository>(c.read(server::apiClientProvider), port);
                repo = r.get();
                return r;
            })});
        // Fixes the language, since the tests compare full English sentences.
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        QObject::connect(&c->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         [this](const QString& t) { snacks << t; });
        // The lambda runs once per request and reads expiresAt and linkStatus at that moment, so a
        // test can change them between two link requests and get a different second answer.
        server->answers.insert(QStringLiteral("POST /gym/whatsapp/link"), [this] {
            return dataAnswer({{"qr", qrOf(samplePng())},
                               {"pairing_code", "KRVN-0001"},
                               {"expires_at", expiresAt.toString(Qt::ISODateWithMs)},
                               {"status", linkStatus}});
        });
        server->answers.insert(QStringLiteral("GET /gym/whatsapp"),
                               [this] { return statusAnswer(status.toLatin1().constData()); });
        openPage();
    }

    void openPage()
    {
        // A second call replaces the controller and destroys the previous one, while the
        // container, session gym and pulse count carry on. That is how a test reopens the page.
        page = std::make_unique<WhatsAppSettingsController>();
        page->setContainer(c.get());
        page->clock = [this] { return now; };
        page->pulse = [this] { ++pulses; };
    }
    // Counts requests from the moment they are sent, because the fake server records before it
    // answers. A read that is still held back is already included.
    qsizetype statusReads() const { return server->to("GET", "/gym/whatsapp").size(); }
    qsizetype linkRequests() const { return server->to("POST", "/gym/whatsapp/link").size(); }
    // Moves the device clock and the timers together.
    void advance(int ms)
    {
        // The clock moves first, so a tick fired by the timers sees the new time when it compares
        // with the code's expiry. The whole step is applied at once: ticks inside one long advance
        // share the same end time.
        now = now.addMSecs(ms);
        timers->advance(ms);
    }
};

TEST(WhatsAppQr, DataUrlsDecodeAfterTheFirstComma)
{
    // The byte arrays carry an explicit length because the first byte is zero and would otherwise
    // end the string. AAEC is 0, 0, 4, 2 in six-bit groups, which regroup to 00 01 02. In the
    // third case the text after the first comma still holds a comma, so it is refused, though aGk=
    // alone would decode. An empty payload gives nullopt, not an empty array.
    const struct {
        const char* text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"data:image/png;base64,AAEC", QByteArray("\x00\x01\x02", 3)},
        {"AAEC", QByteArray("\x00\x01\x02", 3)},  // no comma: the whole text
        {"data:image/png;base64,aGk=,x", std::nullopt},
        {"data:image/png;base64,@@@@", std::nullopt},
        {"data:image/png;base64,", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings::decodeQrDataUrl(QString::fromLatin1(c.text)), c.bytes) << c.text;
    }
    // Bytes that are no picture leave the square empty; a PNG fills it.
    EXPECT_TRUE(qrImageOf(QStringLiteral("data:image/png;base64,AAEC")).isNull());
    EXPECT_EQ(qrImageOf(qrOf(samplePng())).size(), QSize(21, 21));
}

TEST(WhatsAppPage, LinkShowsTheCodeAndPollsEveryThreeSeconds)
{
    Rig rig;
    await(rig.page->startLinkTask(false));
    ASSERT_TRUE(rig.page->pendingLink().has_value());
    EXPECT_EQ(rig.page->card().value("kind").toString(), QStringLiteral("panel"));
    EXPECT_EQ(rig.page->qr(), qrOf(samplePng()));
    // U+2066 and U+2069 isolate the code as left-to-right text, so it keeps its order inside a
    // right-to-left sentence.
    EXPECT_EQ(rig.page->pairingLine(), QStringLiteral("Or enter the pairing code: \u2066KRVN-0001\u2069"));
    EXPECT_FALSE(rig.page->renewed());
    EXPECT_FALSE(rig.page->busy());
    // Starting a link also updates the session's gym, so readers outside this page see the new
    // state.
    EXPECT_EQ(rig.gym->whatsapp.status, WhatsAppStatus::linking);

    // Pins the period from both sides: nothing at 2999 ms, the first read at 3000 ms. Linking
    // itself causes no immediate read. Unless held, the fake server answers without suspending, so
    // counts can be checked right after advance.
    rig.advance(2999);
    EXPECT_EQ(rig.statusReads(), 0);
    rig.advance(1);
    EXPECT_EQ(rig.statusReads(), 1);
    rig.advance(3000);
    rig.advance(3000);
    EXPECT_EQ(rig.statusReads(), 3);
    EXPECT_TRUE(rig.page->polling());
    // At 9 s the code, valid for 60 s, hasn't expired, so polling alone must not ask for another.
    EXPECT_EQ(rig.linkRequests(), 1);
}

TEST(WhatsAppPage, AnExpiredCodeIsRenewedWhileTheServerStillLinks)
{
    Rig rig;
    rig.expiresAt = kT0.addSecs(5);
    await(rig.page->startLinkTask(false));
    rig.advance(3000);  // 3 s: not expired yet
    EXPECT_EQ(rig.linkRequests(), 1);
    // Set before the tick that renews, because the link answer reads expiresAt when the request
    // arrives. Otherwise the second code would carry the old 5 s expiry and be expired on arrival.
    rig.expiresAt = kT0.addSecs(65);
    rig.advance(3000);  // 6 s: past 5 s, still linking → a new code
    EXPECT_EQ(rig.linkRequests(), 2);
    EXPECT_TRUE(rig.page->renewed());
    EXPECT_EQ(rig.page->texts().value("codeRenewed").toString(), QStringLiteral("The code expired and was renewed."));
    // The pending link takes the second answer's expiry, so the next renewal is measured from the
    // new code.
    EXPECT_EQ(rig.page->pendingLink()->expiresAt, kT0.addSecs(65));
    EXPECT_TRUE(rig.page->polling());

    // A code already expired when it arrives, and the server moved on: polling stops.
    Rig other;
    other.expiresAt = kT0.addSecs(-1);
    await(other.page->startLinkTask(false));
    // Changed after the link started, so the first poll at 3 s finds an expired code and a server
    // that no longer links. The status decides: no second link request is sent.
    other.status = QStringLiteral("disconnected");
    other.advance(3000);
    EXPECT_EQ(other.linkRequests(), 1);
    EXPECT_FALSE(other.page->polling());
    EXPECT_FALSE(other.page->pendingLink().has_value());
}

TEST(WhatsAppPage, ConnectedGivesOnePulseAndStopsPolling)
{
    Rig rig;
    await(rig.page->startLinkTask(false));
    // A first poll that still says linking, to show that the pulse comes from the change to
    // connected and not from a poll being answered.
    rig.advance(3000);
    EXPECT_EQ(rig.pulses, 0);
    rig.status = QStringLiteral("connected");
    rig.advance(3000);
    EXPECT_EQ(rig.pulses, 1);
    EXPECT_FALSE(rig.page->polling());
    EXPECT_FALSE(rig.page->pendingLink().has_value());
    EXPECT_EQ(rig.page->card().value("kind").toString(), QStringLiteral("connected"));
    // Ten more poll periods. A timer left running would raise the read count above 2.
    rig.advance(30000);
    EXPECT_EQ(rig.statusReads(), 2);
    EXPECT_EQ(rig.pulses, 1);

    // Opening the page on a gym already linked gives none.
    rig.openPage();
    // The new controller reports to the same counter, so staying at 1 means this opening added
    // nothing.
    await(rig.page->openTask());
    EXPECT_EQ(rig.pulses, 1);
}

TEST(WhatsAppPage, AnotherStateStopsPollingWithoutAPulse)
{
    // Wire words, turned into states by statusAnswer. Each state gets a fresh Rig, so the counts
    // below start at zero.
    for (const char* state : {"disconnected", "banned", "paused", "unlinked"}) {
        Rig rig;
        await(rig.page->startLinkTask(false));
        rig.status = QString::fromLatin1(state);
        rig.advance(3000);
        EXPECT_FALSE(rig.page->polling()) << state;
        EXPECT_FALSE(rig.page->pendingLink().has_value()) << state;
        // Three more periods, enough to show that the timer has ended and hasn't just skipped one
        // tick.
        rig.advance(9000);
        EXPECT_EQ(rig.statusReads(), 1) << state;
        EXPECT_EQ(rig.pulses, 0) << state;
    }
}

TEST(WhatsAppPage, ATickWhileTheLastStatusIsUnansweredStartsNoRequest)
{
    Rig rig;
    await(rig.page->startLinkTask(false));
    // The next status read is recorded and then waits inside the fake server, so the controller
    // has a request open while later ticks fire.
    rig.server->holdStatus = true;
    rig.advance(3000);
    EXPECT_EQ(rig.statusReads(), 1);
    rig.advance(3000);
    rig.advance(3000);
    EXPECT_EQ(rig.statusReads(), 1);
    EXPECT_LE(rig.server->inFlight, 1);

    rig.server->holdStatus = false;
    // The held request checks holdStatus with real 2 ms sleeps, which the virtual timers don't
    // drive. The event loop has to run in real time until it finishes.
    ASSERT_TRUE(spinUntil([&] { return rig.server->inFlight == 0; }));
    // Once the answer has arrived, the next tick must read again: the skip lasts only as long as
    // the open request.
    rig.advance(3000);
    EXPECT_EQ(rig.statusReads(), 2);
}

TEST(WhatsAppPage, RefusedOrUnreadableLinkRequestsSayWhyAndClearBusy)
{
    const QString linkKey = QStringLiteral("POST /gym/whatsapp/link");
    // The first three answers are server errors with their own texts. The last two arrive as
    // successes that can't be parsed, and share the generic text.
    const struct {
        const char* name;
        std::function<QJsonObject()> answer;
        QString snack;
    } cases[] = {
        {"conflict", []() -> QJsonObject { throw server::ApiException(server::ApiErrorCode::conflict); },
         QStringLiteral("WhatsApp sending isn't set up for this gym yet. Contact support.")},
        {"validation", []() -> QJsonObject { throw server::ApiException(server::ApiErrorCode::validationFailed); },
         QStringLiteral("Enter and save the gym number first.")},
        {"network", []() -> QJsonObject { throw server::ApiException(server::ApiErrorCode::network); },
         QStringLiteral("This action needs an internet connection. Check the connection and try again.")},
        {"no qr",
         [] {
             // The expiry is valid, so the missing qr is the one reason to refuse this answer.
             return dataAnswer({{"expires_at", "2026-12-17T09:01:00Z"}});
         },
         kGeneric},
        {"data not an object",
         [] {
             return QJsonObject{{"data", "linking"}};
         },
         kGeneric},
    };
    for (const auto& c : cases) {
        Rig rig;
        // Replaces the answer the Rig installed for the same key. It has to come after the
        // constructor, which would otherwise overwrite it.
        rig.server->answers.insert(linkKey, c.answer);
        await(rig.page->startLinkTask(false));
        EXPECT_EQ(rig.snacks, QStringList{c.snack}) << c.name;
        EXPECT_FALSE(rig.page->busy()) << c.name;
        EXPECT_FALSE(rig.page->preparing()) << c.name;
        EXPECT_FALSE(rig.page->pendingLink().has_value()) << c.name;
        EXPECT_FALSE(rig.page->polling()) << c.name;
        // The page still works: the next try links.
        rig.server->answers.remove(linkKey);
        // This answer has neither a status nor a pairing code, so the retry also shows that both
        // are optional while qr and expires_at are enough for a link.
        rig.server->answers.insert(linkKey, [] {
            return dataAnswer({{"qr", qrOf(samplePng())}, {"expires_at", "2026-12-17T09:01:00Z"}});
        });
        await(rig.page->startLinkTask(false));
        EXPECT_TRUE(rig.page->pendingLink().has_value()) << c.name;
    }
}

TEST(WhatsAppPage, AnswerWithoutStatusShowsTheQrPanelAndAnUndecodableQrLeavesTheSquareEmpty)
{
    Rig rig;
    rig.server->answers.insert(QStringLiteral("POST /gym/whatsapp/link"), [] {
        return dataAnswer({{"qr", "data:image/png;base64,@@not-base64@@"}, {"expires_at", "2026-12-17T09:01:00Z"}});
    });
    await(rig.page->startLinkTask(false));
    // With no status in the answer the card still moves to the panel. A QR text that can't be
    // decoded doesn't fail the link; it is kept and simply yields a null image.
    EXPECT_EQ(rig.page->card().value("kind").toString(), QStringLiteral("panel"));
    EXPECT_TRUE(qrImageOf(rig.page->qr()).isNull());
    EXPECT_TRUE(rig.page->pairingLine().isEmpty());
}

TEST(WhatsAppPage, SavingTheNumberSendsItInE164AndShowsRefusalsUnderTheField)
{
    Rig rig;
    await(rig.page->openTask());
    // The field shows the stored +963944000000 without its country prefix.
    EXPECT_EQ(rig.page->numberText(), QStringLiteral("944000000"));
    EXPECT_FALSE(rig.page->showSaveButton());  // the stored number

    rig.page->setNumberText(QStringLiteral("12"));
    EXPECT_TRUE(rig.page->showSaveButton());  // invalid differs too
    await(rig.page->saveNumberTask());
    EXPECT_EQ(rig.page->numberError(),
              QStringLiteral("That phone number isn't valid. Type it as it appears on the phone."));
    // A number that fails the local check is refused before any request goes out.
    EXPECT_TRUE(rig.server->to("PATCH", "/gym").isEmpty());
    // Typed the local way, with a leading 0 and spaces. The 0 and the spaces drop out and the
    // prefix is added, giving +963944123456. Editing also clears the earlier error.
    rig.page->setNumberText(QStringLiteral("0944 123 456"));
    EXPECT_TRUE(rig.page->numberError().isEmpty());

    // Refused for the number: under the field.
    rig.server->answers.insert(QStringLiteral("PATCH /gym"), []() -> QJsonObject {
        // The server names the field by its dotted path and gives a list of messages. The text
        // from that list appears under the number field in place of a snack.
        throw server::ApiException(server::ApiErrorCode::validationFailed, QStringLiteral("Invalid"),
                                   QJsonObject{{"whatsapp.number", QJsonArray{"This number is taken."}}});
    });
    await(rig.page->saveNumberTask());
    EXPECT_EQ(rig.page->numberError(), QStringLiteral("This number is taken."));
    EXPECT_TRUE(rig.snacks.isEmpty());
    EXPECT_FALSE(rig.page->busy());

    // Accepted: the answer's gym becomes the session's, a link in progress stops.
    await(rig.page->startLinkTask(false));
    rig.server->answers.insert(QStringLiteral("PATCH /gym"), [] {
        server::Gym g = sampleGym();
        g.whatsapp.number = QStringLiteral("+963944123456");
        return dataAnswer(g.toJson());
    });
    rig.page->setNumberText(QStringLiteral("0944 123 456"));
    await(rig.page->saveNumberTask());
    const auto patches = rig.server->to("PATCH", "/gym");
    // The refused save and the accepted one. The invalid "12" added none.
    ASSERT_EQ(patches.size(), 2);
    // The body carries the number alone, so a save can't overwrite other gym settings with stale
    // values.
    EXPECT_EQ(patches.last().body, (QJsonObject{{"whatsapp", QJsonObject{{"number", "+963944123456"}}}}));
    EXPECT_EQ(rig.gym->whatsapp.number, QStringLiteral("+963944123456"));
    // The field is refilled from the saved gym, so the typed 0 and spaces are gone.
    EXPECT_EQ(rig.page->numberText(), QStringLiteral("944123456"));
    EXPECT_FALSE(rig.page->polling());
    EXPECT_FALSE(rig.page->pendingLink().has_value());
    EXPECT_EQ(rig.snacks, QStringList{QStringLiteral("Number saved.")});

    // An answer that cannot be read: the generic text, the page usable again.
    rig.snacks.clear();
    rig.server->answers.insert(QStringLiteral("PATCH /gym"), [] { return QJsonObject{{"data", "saved"}}; });
    rig.page->setNumberText(QStringLiteral("0944 999 999"));
    await(rig.page->saveNumberTask());
    EXPECT_EQ(rig.snacks, QStringList{kGeneric});
    EXPECT_FALSE(rig.page->busy());
}

TEST(WhatsAppPage, ReceiptSwitchSendsOneSettingAndFallsBackToTheSessionsValue)
{
    Rig rig;
    // Starts from the session's current gym and changes one flag, as a server would after a
    // partial update.
    rig.server->answers.insert(QStringLiteral("PATCH /gym"), [&rig] {
        server::Gym g = *rig.gym;
        g.settings.receipts.autoSend = true;
        return dataAnswer(g.toJson());
    });
    EXPECT_FALSE(rig.page->receiptValue());
    await(rig.page->setReceiptAutoSendTask(true));
    ASSERT_EQ(rig.server->to("PATCH", "/gym").size(), 1);
    EXPECT_EQ(rig.server->to("PATCH", "/gym")[0].body,
              (QJsonObject{{"settings", QJsonObject{{"receipts", QJsonObject{{"auto_send", true}}}}}}));
    EXPECT_TRUE(rig.page->receiptValue());
    EXPECT_TRUE(rig.page->receiptEnabled());

    // Refused: a snack, and the switch shows the session's value again.
    for (const bool malformed : {false, true}) {
        // Snacks add up across passes, and the check below expects exactly one.
        rig.snacks.clear();
        rig.server->answers.insert(QStringLiteral("PATCH /gym"), [malformed]() -> QJsonObject {
            if (malformed) return QJsonObject{{"data", 1}};
            throw server::ApiException(server::ApiErrorCode::forbidden);
        });
        await(rig.page->setReceiptAutoSendTask(false));
        // The session still holds true from the accepted save above, so the refused change to
        // false has to show true again.
        EXPECT_TRUE(rig.page->receiptValue()) << malformed;
        EXPECT_TRUE(rig.page->receiptEnabled()) << malformed;
        EXPECT_EQ(rig.snacks, QStringList{malformed ? kGeneric : QStringLiteral("Only the gym owner can do this.")})
            << malformed;
    }
}

TEST(WhatsAppPage, UnlinkAsksFirstAndKeepsTheNumber)
{
    Rig rig;
    // Written straight into the session gym, without replaceGym, to start from a linked state
    // without going through the link flow.
    rig.gym->whatsapp.status = WhatsAppStatus::connected;
    rig.gym->whatsapp.linkedAt = kT0;
    // The answer has no gym in it, so the unlinked state checked below must be worked out on the
    // client. A status read couldn't supply it either, as the Rig's GET still answers linking.
    rig.server->answers.insert(QStringLiteral("DELETE /gym/whatsapp/link"), [] { return QJsonObject{}; });
    bool answer = false;
    // The lambda is stored in the page, so its capture stays alive while the coroutine runs. It
    // reads answer by reference, which lets one handler first decline and then accept.
    rig.page->confirmUnlink = [&answer]() -> QCoro::Task<bool> { co_return answer; };
    await(rig.page->unlinkTask());
    // Declining must stop before the request, leaving the link as it was.
    EXPECT_TRUE(rig.server->to("DELETE", "/gym/whatsapp/link").isEmpty());

    answer = true;
    await(rig.page->unlinkTask());
    EXPECT_EQ(rig.server->to("DELETE", "/gym/whatsapp/link").size(), 1);
    EXPECT_EQ(rig.gym->whatsapp.status, WhatsAppStatus::unlinked);
    EXPECT_FALSE(rig.gym->whatsapp.linkedAt.has_value());
    // Unlinking resets the state and the link date but keeps the number, which is why the card can
    // offer an enabled link action right away.
    EXPECT_EQ(rig.gym->whatsapp.number, QStringLiteral("+963944000000"));
    EXPECT_EQ(rig.snacks, QStringList{QStringLiteral("Number unlinked.")});
    EXPECT_EQ(rig.page->card().value("action").toString(), QStringLiteral("link"));
    EXPECT_TRUE(rig.page->card().value("actionEnabled").toBool());
    EXPECT_FALSE(rig.page->busy());
}

TEST(WhatsAppStatusCardRules, EachStateShowsItsLineAndAction)
{
    const frame::GymContext en(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
    // Linking needs a saved number: without one the action stays visible but disabled. The hint
    // that asks for the number appears for unlinked and linking, not for disconnected. A paused
    // gym gets no action at all, even with a number.
    const struct {
        WhatsAppStatus status;
        bool number;
        const char* kind;
        const char* text;
        const char* action;
        bool enabled;
        const char* hint;
    } cases[] = {
        {WhatsAppStatus::unlinked, true, "line", "Not linked — automatic messages aren't sent.", "link", true, ""},
        {WhatsAppStatus::unlinked, false, "line", "Not linked — automatic messages aren't sent.", "link", false,
         "Enter and save the gym number first."},
        {WhatsAppStatus::linking, false, "line", "Waiting to link", "link", false,
         "Enter and save the gym number first."},
        {WhatsAppStatus::disconnected, false, "line", "The link dropped. Link again to resume automatic messages.",
         "link", false, ""},
        {WhatsAppStatus::banned, true, "line",
         "WhatsApp reported this number as banned. Use another number, then link it.", "link", true, ""},
        {WhatsAppStatus::paused, true, "line", "The platform has paused sending.", "", false, ""},
        {WhatsAppStatus::connected, true, "connected", "Linked", "unlink", true, ""},
    };
    for (const auto& c : cases) {
        server::GymWhatsApp w;
        w.status = c.status;
        if (c.number) w.number = QStringLiteral("+963944000000");
        const WhatsAppStatusCard card = whatsAppStatusCard(w, false, en, true);
        const QString name = QStringLiteral("%1 %2").arg(server::wireText(c.status)).arg(c.number);
        EXPECT_EQ(card.kind, QLatin1String(c.kind)) << name.toStdString();
        EXPECT_EQ(card.text, QString::fromUtf8(c.text)) << name.toStdString();
        EXPECT_EQ(card.action, QLatin1String(c.action)) << name.toStdString();
        EXPECT_EQ(card.actionEnabled, c.enabled) << name.toStdString();
        EXPECT_EQ(card.hint, QString::fromUtf8(c.hint)) << name.toStdString();
    }
    // Linked: the number isolated in the gym's digits and the day's count.
    const frame::GymContext eastern(QStringLiteral("ar"), frame::DigitSetting::eastern, QStringLiteral("UTC"));
    server::GymWhatsApp w;
    w.status = WhatsAppStatus::connected;
    w.number = QStringLiteral("+963944000000");
    // With eastern digits 12 and 50 become ١٢ and ٥٠ in the count line. The phone number changes
    // digits too, and its isolate keeps the plus sign in front.
    w.sentToday = 12;
    w.dailyCap = 50;
    const WhatsAppStatusCard card = whatsAppStatusCard(w, false, eastern, false);
    EXPECT_EQ(card.numberLine, QStringLiteral("\u2066+٩٦٣٩٤٤٠٠٠٠٠٠\u2069"));
    EXPECT_EQ(card.sentLine, QStringLiteral("أُرسلت اليوم: ١٢ من ٥٠"));
}

TEST(WhatsAppTile, WarnsToRelinkOnlyWhenCardsAreSentOnJoining)
{
    const frame::GymContext en(QStringLiteral("en"), frame::DigitSetting::western, QStringLiteral("UTC"));
    const QString relink = QStringLiteral("WhatsApp not linked — link again");
    // The warning needs both a broken link, disconnected or banned, and sending on join. It then
    // replaces the usual status line. With sending on join off, the same two states show their
    // plain text, and the other four don't warn even with it on.
    const struct {
        WhatsAppStatus status;
        bool sendOnJoin;
        bool warns;
        QString subtitle;
    } cases[] = {
        {WhatsAppStatus::disconnected, true, true, relink},
        {WhatsAppStatus::banned, true, true, relink},
        {WhatsAppStatus::disconnected, false, false,
         QStringLiteral("The link dropped. Link again to resume automatic messages.")},
        {WhatsAppStatus::banned, false, false,
         QStringLiteral("WhatsApp reported this number as banned. Use another number, then link it.")},
        {WhatsAppStatus::paused, true, false, QStringLiteral("The platform has paused sending.")},
        {WhatsAppStatus::unlinked, true, false, QStringLiteral("Not linked — automatic messages aren't sent.")},
        {WhatsAppStatus::linking, true, false, QStringLiteral("Waiting to link")},
        {WhatsAppStatus::connected, true, false, QStringLiteral("Linked · \u2066+963944000000\u2069")},
    };
    for (const auto& c : cases) {
        server::Gym g = sampleGym();
        g.whatsapp.status = c.status;
        g.settings.card.autoSendOnJoin = c.sendOnJoin;
        const WhatsAppTileView view = whatsAppTileView(g, en, true);
        const std::string name = server::wireText(c.status).toStdString() + (c.sendOnJoin ? " on join" : "");
        EXPECT_EQ(view.needsRelink, c.warns) << name;
        EXPECT_EQ(view.subtitle, c.subtitle) << name;
        // Where no warning is due the label must be empty, not merely unused.
        EXPECT_EQ(view.warningLabel, c.warns ? relink : QString()) << name;
    }
    // Without a session: the default link, no warning.
    const WhatsAppTileView none = whatsAppTileView(std::nullopt, en, true);
    // With no gym there is no setting or state to warn about, so the tile falls back to the
    // unlinked text.
    EXPECT_FALSE(none.needsRelink);
    EXPECT_EQ(none.subtitle, QStringLiteral("Not linked — automatic messages aren't sent."));
}

}  // namespace
