// The card settings page as the owner uses it, against the development server run in
// this process: rows pressed, a colour code typed, a logo picked through the file
// chooser plug-in.
#include "app/cards/data/card_logo_cache.h"
#include "app/cards/views/card_settings_page.h"
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_scope.h"
#include "app/server/server_providers.h"
#include "dev_config.h"
#include "dev_server.h"
#include "platform/plugins/api/file_selector.h"
#include "support/async_test.h"
#include "support/published_service.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <thread>

using namespace korvane;
using korvane::test::await;
using korvane::test::spinUntil;

namespace korvane::test {

// The file chooser plug-in: answers with the path the test sets, noting each title.
class FakeFileSelector : public QObject, public platform::FileSelector {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::FileSelector)
public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList) override
    {
        titles << title;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileRequest request) override
    {
        titles << request.title;
        co_return answer;
    }
    QStringList titles;
    std::optional<QString> answer;
};

}  // namespace korvane::test

namespace {

template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

// A PNG followed by filler up to `size` bytes: decoders stop at its end.
QByteArray pngOfSize(qint64 size)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Forwards to the real client, noting every request; offline, each fails a moment later
// as a lost connection does.
class NotingClient : public server::ApiClient {
public:
    explicit NotingClient(std::unique_ptr<server::ApiClient> inner) : inner_(std::move(inner)) {}
    struct Sent {
        QString method, path;
        QJsonObject body;
    };
    QList<Sent> sent;
    bool offline = false;

    QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                        server::Query query) override
    {
        QJsonObject object;
        if (const auto* o = std::get_if<QJsonObject>(&body)) object = *o;
        sent.append({QString::fromLatin1(method), path, object});
        if (offline) {
            const auto later = std::chrono::milliseconds(5);
            co_await QCoro::sleepFor(later);
            throw server::ApiException(server::ApiErrorCode::network);
        }
        co_return co_await inner_->apiRequest(method, path, body, query);
    }
    QCoro::Task<> download(QUrl url, QString path) override { co_await inner_->download(url, path); }

    QList<Sent> to(const QString& method, const QString& path) const
    {
        QList<Sent> out;
        for (const Sent& s : sent)
            if (s.method == method && s.path == path) out << s;
        return out;
    }
    server::ApiClient& inner() { return *inner_; }

private:
    std::unique_ptr<server::ApiClient> inner_;
};

class CardSettingsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen(); });

        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = [this] { return readyValue(token); };
        c.onUnauthorized = [] {};
        auto http = std::make_unique<server::HttpApiClient>(std::move(c));
        token = await(http->login({"desk-1", "DESK", "windows", "1.0.0"}, "owner-pass-1", "+963944000001")).token;
        auto noting = std::make_unique<NotingClient>(std::move(http));
        api = noting.get();
        container = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithObject(frame::appDatabaseProvider,
                                      db::AppDatabase::open(dir.filePath(QStringLiteral("desk.sqlite")))),
            frame::overrideWithObject(server::apiClientProvider, std::unique_ptr<server::ApiClient>(std::move(noting))),
            frame::overrideWith(cards::cardLogoCacheProvider, [this](frame::ProviderContainer&) {
                return std::make_unique<cards::CardLogoCache>(dir.filePath(QStringLiteral("support")));
            })});
        await(container->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        QObject::connect(&container->read(frame::messengerKeyProvider), &frame::AppMessenger::queuedMessageRequested,
                         [this](const QString& text) { snacks << text; });
        // The signed-in gym's row, as the session leaves it on the desk.
        await(database().customUpdate(
            QStringLiteral("INSERT INTO gyms (id, name, slug, country, timezone, currency, locale, settings, whatsapp, "
                           "status) VALUES (1, 'Test Gym', 'test-gym', 'SY', 'Asia/Damascus', 'SYP', 'en', '{}', '{}', "
                           "'active')"),
            {}, {QStringLiteral("gyms")}));
        scope = std::make_unique<frame::AppScope>(*container);
        openPage();
    }

    void TearDown() override
    {
        root.reset();
        engine.reset();
        scope.reset();
        if (container) {
            await(container->read(frame::appDatabaseProvider).close());
            container.reset();
        }
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    void openPage()
    {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(engine.get());
        component.setData(
            "import QtQuick\nimport Korvane.Cards\n"
            "Window { width: 1024; height: 900; property alias screen: s\n"
            "  CardSettingsScreen { id: s; anchors.fill: parent } }",
            QUrl(QStringLiteral("qrc:/card-settings-test.qml")));
        root.reset(component.create());
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        screen = root->property("screen").value<QQuickItem*>();
        ASSERT_NE(screen, nullptr);
        screen->setProperty("app", QVariant::fromValue<QObject*>(scope.get()));
        page = qobject_cast<cards::CardSettingsPage*>(screen->property("page").value<QObject*>());
        ASSERT_NE(page, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QQuickItem* find(const char* name) const
    {
        return test::findItemNamed(window->contentItem(), QString::fromLatin1(name));
    }
    // A press in the middle of the named item, scrolled into the page's view first.
    // The page's rows may be made again or move while it settles (its lists reset, tiles
    // take their widths): any wait can free or move an item found before it, so the press
    // goes where the item has stood still for two looks in a row.
    void press(const char* name)
    {
        ASSERT_TRUE(spinUntil([&] {
            QQuickItem* item = find(name);
            return item && item->isVisible() && item->isEnabled();
        })) << name;
        scrollTo(find(name));
        QPointF last(-1, -1);
        for (int look = 0; look < 100; ++look) {
            QTest::qWait(20);
            QQuickItem* item = find(name);
            ASSERT_NE(item, nullptr) << name;
            const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (at == last) break;
            last = at;
        }
        QTest::mouseClick(window, Qt::LeftButton, {}, last.toPoint());
    }
    void scrollTo(QQuickItem* item)
    {
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable")) continue;
            const QPointF at = item->mapToItem(p->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
            const qreal most = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
            p->setProperty("contentY", std::clamp<qreal>(at.y() - 40, 0, most));
            QTest::qWait(20);
            return;
        }
    }
    bool rowShowsOn(const char* name) const { return find(name)->property("value").toBool(); }

    db::AppDatabase& database() { return container->read(frame::appDatabaseProvider); }
    // The gym's card settings as the server keeps them.
    server::CardSettings onServer() { return await(api->inner().updateGym(QJsonObject{})).settings.card; }
    int patches() const { return int(api->to(QStringLiteral("PATCH"), QStringLiteral("/gym")).size()); }
    bool saved() const { return !page->state().saving(); }

    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::optional<QString> token;
    NotingClient* api = nullptr;
    std::unique_ptr<frame::ProviderContainer> container;
    std::unique_ptr<frame::AppScope> scope;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* screen = nullptr;
    cards::CardSettingsPage* page = nullptr;
    QStringList snacks;
};

// Offline, a pressed row shows its new value at once, then returns to the stored one with
// the connection text; nothing changed on the server or in the gyms row.
TEST_F(CardSettingsScreen, AnOfflineSwitchSpringsBackWithItsText)
{
    api->offline = true;
    ASSERT_FALSE(rowShowsOn("card-settings-resend"));
    press("card-settings-resend");
    EXPECT_TRUE(rowShowsOn("card-settings-resend"));
    ASSERT_TRUE(spinUntil([&] { return saved() && !snacks.isEmpty(); }));
    EXPECT_FALSE(rowShowsOn("card-settings-resend"));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Changing these settings needs an internet connection.")});
    api->offline = false;
    EXPECT_FALSE(onServer().resendOnRenewal);
    const QList<db::GymRow> rows = await(database().select(database().gyms()));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].settings, QStringLiteral("{}"));
}

// Two rows pressed one after the other before either save ends: both show on while the
// saves run, the server receives them in that order, and both stay.
TEST_F(CardSettingsScreen, TwoQuickSwitchesReachTheServerInOrderAndBothStay)
{
    press("card-settings-show-phone");
    press("card-settings-auto-send");
    EXPECT_TRUE(rowShowsOn("card-settings-show-phone"));
    EXPECT_TRUE(rowShowsOn("card-settings-auto-send"));
    // The preview draws the sample member with the pending values at once.
    const auto previewSettings = [&] {
        return find("card-settings-preview")->property("face").value<cards::CardFace>().bindings.settings;
    };
    EXPECT_TRUE(previewSettings().showPhone);
    EXPECT_TRUE(previewSettings().autoSendOnJoin);
    EXPECT_EQ(find("card-settings-preview")->property("face").value<cards::CardFace>().bindings.memberName,
              QStringLiteral("Ziad Karam"));
    ASSERT_TRUE(spinUntil([&] { return saved() && patches() == 2; }));
    const auto sent = api->to(QStringLiteral("PATCH"), QStringLiteral("/gym"));
    EXPECT_TRUE(sent[0].body["settings"]["card"]["show_phone"].toBool());
    EXPECT_FALSE(sent[0].body["settings"]["card"]["auto_send_on_join"].toBool());
    EXPECT_TRUE(sent[1].body["settings"]["card"]["show_phone"].toBool());
    EXPECT_TRUE(sent[1].body["settings"]["card"]["auto_send_on_join"].toBool());
    test::spinFor(50);
    EXPECT_TRUE(rowShowsOn("card-settings-show-phone"));
    EXPECT_TRUE(rowShowsOn("card-settings-auto-send"));
    EXPECT_TRUE(previewSettings().showPhone);
    const server::CardSettings kept = onServer();
    EXPECT_TRUE(kept.showPhone);
    EXPECT_TRUE(kept.autoSendOnJoin);
}

// The colour code field, typed into and submitted with Enter (or left): a code without
// "#" in small letters is stored in capitals; a malformed one shows the error and sends
// nothing; leaving a blank field does nothing.
TEST_F(CardSettingsScreen, TypedColourCodesAreSavedInCapitalsOrRefused)
{
    press("card-settings-identity");
    ASSERT_TRUE(spinUntil([&] { return saved() && patches() == 1; }));
    EXPECT_EQ(onServer().brandColor, QStringLiteral("#E61E32"));
    QQuickItem* code = find("card-settings-colour-code");
    ASSERT_NE(code, nullptr);
    auto* field = code->property("field").value<QQuickItem*>();
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(spinUntil([&] { return field->isVisible(); }));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("#E61E32"));

    const struct {
        const char* typed;
        bool enter;
        std::optional<QString> stored;  // none: nothing sent
        const char* error;
    } cases[] = {
        {"1e64e6", true, QStringLiteral("#1E64E6"), ""},
        {"#12345", true, std::nullopt, "Enter a colour code like #RRGGBB."},
        {"e6327a", false, QStringLiteral("#E6327A"), ""},
        {"", false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = patches();
        scrollTo(code);
        field->forceActiveFocus();
        QTest::keySequence(window, QKeySequence::SelectAll);
        QTest::keyClick(window, Qt::Key_Backspace);
        for (const char* ch = c.typed; *ch; ++ch) QTest::keyClick(window, *ch);
        if (c.enter) {
            QTest::keyClick(window, Qt::Key_Return);
        } else {
            press("card-settings-colour-label");  // a tap elsewhere on the page
        }
        ASSERT_TRUE(spinUntil([&] { return saved(); }));
        test::spinFor(20);
        EXPECT_EQ(code->property("errorText").toString(), QString::fromLatin1(c.error));
        if (c.stored) {
            ASSERT_EQ(patches(), before + 1);
            const NotingClient::Sent last = api->sent.last();
            EXPECT_EQ(last.body["settings"]["card"]["brand_color"].toString(), *c.stored);
            EXPECT_EQ(onServer().brandColor, c.stored);
            EXPECT_EQ(field->property("text").toString(), *c.stored);
        } else {
            EXPECT_EQ(patches(), before);
        }
    }
}

// The template tiles: without stored templates one built-in tile, chosen and without an
// action; with rows, one tile each (the default first), the default chosen while the
// stored id matches no row, and a tap on another saves its id and moves the choice.
TEST_F(CardSettingsScreen, TemplateTilesFollowTheStoredRowsAndTheSettings)
{
    const auto shownTiles = [&] {
        QStringList out;
        for (const QVariant& v : page->templates()) {
            const QVariantMap t = v.toMap();
            out << t.value(QStringLiteral("name")).toString()
                       + (t.value(QStringLiteral("selected")).toBool() ? "*" : "");
        }
        return out;
    };
    EXPECT_EQ(shownTiles(), QStringList{QStringLiteral("korvane Ticket*")});
    press("card-template-plovest-ticket");
    test::spinFor(50);
    EXPECT_EQ(patches(), 0);

    // The stored id "plovest-ticket" names no row, so the default row is chosen.
    await(database().customUpdate(QStringLiteral("INSERT INTO card_templates (id, name, definition, is_default) VALUES "
                                                 "('gold', 'Gold', '{}', 0), ('classic-dark', 'Classic', '{}', 0), "
                                                 "('house', 'House', '{}', 1)"),
                                  {}, {QStringLiteral("card_templates")}));
    ASSERT_TRUE(spinUntil([&] { return page->templates().size() == 3; }));
    EXPECT_EQ(shownTiles(), (QStringList{QStringLiteral("House*"), QStringLiteral("Classic"), QStringLiteral("Gold")}));
    // Its "{}" definition draws the built-in for its id: the ticket.
    EXPECT_EQ(page->previewTemplate(), cards::ticketCardTemplate());

    ASSERT_TRUE(spinUntil([&] { return find("card-template-classic-dark") != nullptr; }));
    press("card-template-classic-dark");
    EXPECT_EQ(shownTiles(), (QStringList{QStringLiteral("House"), QStringLiteral("Classic*"), QStringLiteral("Gold")}));
    ASSERT_TRUE(spinUntil([&] { return saved() && patches() == 1; }));
    EXPECT_EQ(onServer().templateId, QStringLiteral("classic-dark"));
    // A row with "{}" draws the built-in template of its id.
    EXPECT_EQ(page->previewTemplate(), cards::classicCardTemplate());
    EXPECT_EQ(shownTiles(), (QStringList{QStringLiteral("House"), QStringLiteral("Classic*"), QStringLiteral("Gold")}));
}

// A logo picked through the file chooser (its title in the desk's language): exactly
// 2,097,152 bytes goes up and the server answers a new logo address; one byte more is
// refused before anything is sent.
TEST_F(CardSettingsScreen, ALogoOfTwoMebibytesIsUploadedAndOneByteMoreIsRefused)
{
    press("card-settings-identity");
    ASSERT_TRUE(spinUntil([&] { return saved() && patches() == 1; }));
    test::PublishedService<test::FakeFileSelector> chooser(platform::kFileSelectorService);
    const struct {
        qint64 size;
        const char* language;
        const char* title;
        const char* snack;
    } cases[] = {
        {2'097'152, "en", "Choose the gym logo", "Logo uploaded."},
        {2'097'153, "en", "Choose the gym logo", "The image is larger than 2 MB."},
        {2'097'152, "ar", "اختيار شعار النادي", "رُفع الشعار."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        await(container->read(frame::localeProvider).setLocale(QString::fromLatin1(c.language)));
        const QString path = dir.filePath(QStringLiteral("logo-%1.png").arg(c.size));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngOfSize(c.size));
        f.close();
        chooser->answer = path;
        chooser->titles.clear();
        snacks.clear();
        const int before = int(api->to(QStringLiteral("POST"), QStringLiteral("/gym/logo")).size());
        press("card-settings-upload");
        ASSERT_TRUE(spinUntil([&] { return !snacks.isEmpty() && !page->uploading(); }));
        EXPECT_EQ(chooser->titles, QStringList{QString::fromUtf8(c.title)});
        EXPECT_EQ(snacks, QStringList{QString::fromUtf8(c.snack)});
        const bool uploaded = c.size <= 2'097'152;
        EXPECT_EQ(api->to(QStringLiteral("POST"), QStringLiteral("/gym/logo")).size(), before + (uploaded ? 1 : 0));
        EXPECT_TRUE(find("card-settings-upload")->isEnabled());
    }
    const server::Gym gym = await(api->inner().updateGym(QJsonObject{}));
    ASSERT_TRUE(gym.logoUrl.has_value());
    EXPECT_FALSE(gym.logoUrl->isEmpty());
}

}  // namespace

#include "card_settings_screen_test.moc"
