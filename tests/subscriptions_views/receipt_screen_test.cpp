// The receipt screen in a window, over a real local database: the cards as stored, the
// note that waits for the sync, sharing the card as a PNG through the share plug-in,
// and the owner's reversal through the shared prompt.
#include "app/subscriptions/views/receipt_screen.h"
#include "app/frame/device_settings.h"
#include "app/frame/frame_providers.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/messenger.h"
#include "app/server/api_error.h"
#include "fake_share.h"

#include "support/async_test.h"
#include "support/published_service.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <cmath>
#include <ostream>

// Texts in failure messages as text, not as bytes.
#include "support/qstring_print.h"

namespace korvane::subscriptionsviews {
namespace {

using test::await;
using test::spinUntil;

const QString kSale = QStringLiteral("p-sale");
const QString kOriginal = QStringLiteral("3f2a9c1d-0b7e-4c1a-9d2e-5f6a7b8c9d0e");
const QString kReversal = QStringLiteral("p-rev");
const QString kPass = QStringLiteral("p-pass");

// The desk's database in English: a sale of a month to Hala (not synced yet), an earlier
// payment reversed for "Paid twice", a drop-in guest's day pass, and a payment whose id
// names a file outside the temporary folder.
struct ReceiptDesk {
    QTemporaryDir dir;
    std::unique_ptr<frame::ProviderContainer> c;
    std::unique_ptr<frame::AppScope> scope;
    QStringList snacks;

    ReceiptDesk()
    {
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      await(frame::PreferencesStore::open(dir.filePath(QStringLiteral("p.ini"))))),
            frame::overrideWithObject(frame::appDatabaseProvider,
                                      db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite"))))});
        await(c->read(frame::localeProvider).setLocale(QStringLiteral("en")));
        QObject::connect(&c->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         &c->read(frame::messengerKeyProvider), [this](const QString& text) { snacks << text; });
        seed();
        scope = std::make_unique<frame::AppScope>(*c);
    }
    ~ReceiptDesk()
    {
        test::spinFor(20);
        await(database().close());
    }
    db::AppDatabase& database() { return c->read(frame::appDatabaseProvider); }

    void seed()
    {
        db::AppDatabase& d = database();
        const db::DateTime now = db::DateTime::nowUtc();
        db::GymsCompanion gym = db::GymsCompanion::insert(
            QStringLiteral("Al Nour Gym"), QStringLiteral("al-nour"), QStringLiteral("SY"), QStringLiteral("UTC"),
            QStringLiteral("SYP"), QStringLiteral("en"), db::GymStatus::active);
        gym.id = 1;
        await(d.insert(d.gyms(), gym));
        db::UsersCompanion user = db::UsersCompanion::insert(QStringLiteral("Sample Desk"),
                                                             QStringLiteral("+963944000001"), db::UserRole::owner);
        user.id = 7;
        await(d.insert(d.users(), user));
        await(d.insert(d.members(), db::MembersCompanion::insert(QStringLiteral("m1"), QStringLiteral("117"),
                                                                 QStringLiteral("Hala Mansour"), now)));
        db::PlansCompanion month;
        month.id = 1;
        month.name = QStringLiteral("Month");
        month.type = db::PlanType::membership;
        month.durationDays = 30;
        month.price = 300000;
        await(d.insert(d.plans(), month));
        db::PlansCompanion day = month;
        day.id = 2;
        day.name = QStringLiteral("Day pass");
        day.type = db::PlanType::daily;
        day.durationDays = 1;
        day.price = 25000;
        await(d.insert(d.plans(), day));
        db::SubscriptionsCompanion s;
        s.id = QStringLiteral("s1");
        s.memberId = QStringLiteral("m1");
        s.planId = 1;
        s.pricePaid = 300000;
        s.listPrice = 300000;
        s.startsAt = now;
        s.endsAt = now.addMicros(30LL * 86'400'000'000LL);
        s.status = db::SubscriptionStatus::active;
        s.performedBy = 7;
        await(d.insert(d.subscriptions(), s));

        db::PaymentsCompanion sale = db::PaymentsCompanion::insert(kSale, 300000, now, 7);
        sale.memberId = std::optional<QString>(QStringLiteral("m1"));
        sale.subscriptionId = std::optional<QString>(QStringLiteral("s1"));
        sale.currency = std::optional<QString>(QStringLiteral("SYP"));
        await(d.insert(d.payments(), sale));
        db::PaymentsCompanion original = sale;
        original.id = kOriginal;
        original.subscriptionId = std::optional<QString>();
        original.reversedByPaymentId = std::optional<QString>(kReversal);
        original.reversalReason = std::optional<QString>(QStringLiteral("Paid twice"));
        original.syncedAt = std::optional<db::DateTime>(now);
        await(d.insert(d.payments(), original));
        db::PaymentsCompanion reversal = original;
        reversal.id = kReversal;
        reversal.amount = -300000;
        reversal.reversedByPaymentId = std::optional<QString>();
        reversal.reversesPaymentId = std::optional<QString>(kOriginal);
        await(d.insert(d.payments(), reversal));

        await(d.insert(d.dailyEntries(), db::DailyEntriesCompanion::insert(QStringLiteral("d1"), 2, 25000, now, 7)));
        db::PaymentsCompanion pass = db::PaymentsCompanion::insert(kPass, 25000, now, 7);
        pass.dailyEntryId = std::optional<QString>(QStringLiteral("d1"));
        await(d.insert(d.payments(), pass));
        db::PaymentsCompanion escaping = db::PaymentsCompanion::insert(QStringLiteral("../x"), 100, now, 7);
        await(d.insert(d.payments(), escaping));
    }
};

// The route's screen in a window of the desk's size.
struct ReceiptPage {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    QQuickItem* screen = nullptr;
    ReceiptController* receipt = nullptr;
    QString errors;

    ReceiptPage(ReceiptDesk& desk, const QString& paymentId, bool owner = false)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Korvane.Subscriptions\n"
            "Window { width: 1024; height: 768; property alias screen: s\n"
            "  ReceiptScreen { id: s; anchors.fill: parent } }",
            QUrl(QStringLiteral("qrc:/receipt-page-test.qml")));
        root.reset(component.create());
        errors = component.errorString();
        window = qobject_cast<QQuickWindow*>(root.get());
        if (!window) return;
        screen = root->property("screen").value<QQuickItem*>();
        screen->setProperty("app", QVariant::fromValue(static_cast<QObject*>(desk.scope.get())));
        screen->setProperty("args", QVariantMap{{QStringLiteral("paymentId"), paymentId}});
        receipt = qobject_cast<ReceiptController*>(screen->property("receipt").value<QObject*>());
        // The role only decides the reverse button; without a session the desk is staff.
        if (receipt && owner) receipt->ports().isOwner = [] { return true; };
    }
    bool ready() const { return receipt != nullptr; }
    bool showReceipt()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) return false;
        if (!spinUntil([this] { return receipt->body() == QLatin1String("receipt"); }, 5000)) return false;
        // The card's rows lay out over the next frames; wait until its height holds still.
        qreal last = -1;
        int still = 0;
        return spinUntil(
            [&] {
                test::spinFor(50);
                const QQuickItem* card = find(QStringLiteral("receipt-card"));
                const qreal h = card ? card->height() : 0;
                still = h > 0 && h == last ? still + 1 : 0;
                last = h;
                return still >= 3;
            },
            5000);
    }
    QQuickItem* find(const QString& name) const { return test::findItemNamed(window->contentItem(), name); }
    bool shows(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    void click(const QString& name)
    {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // The card's rows and notes as shown, top to bottom.
    QStringList shownLines() const
    {
        QStringList out;
        collect(find(QStringLiteral("receipt-card")), out);
        return out;
    }

private:
    static void collect(QQuickItem* item, QStringList& out)
    {
        if (!item) return;
        const QString name = item->objectName();
        if (item->isVisible()
            && (name.startsWith(QLatin1String("receipt-row-")) || name.startsWith(QLatin1String("receipt-note-")))) {
            const char* property = name.startsWith(QLatin1String("receipt-row-")) ? "value" : "text";
            out << name.mid(8) + QStringLiteral(": ") + item->property(property).toString();
            return;
        }
        for (QQuickItem* child : item->childItems()) collect(child, out);
    }
};

QString isolated(const QString& text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

QColor colorOf(const ReceiptPage& page, const char* name)
{
    QQuickItem* item = page.find(QString::fromLatin1(name));
    return item ? item->property("color").value<QColor>() : QColor();
}

// The drop-in pass and the reversal as the desk shows them: the rows that apply, the
// reversal's amount in red with its label, and the note naming the reversed payment by
// its first 8 characters.
TEST(ReceiptScreen, DropInAndReversalCards)
{
    struct Case {
        QString paymentId;
        QStringList lines;  // without the date row, whose value is today's
        bool red;
    };
    const std::vector<Case> cases = {
        {kPass,
         {QStringLiteral("row-plan: Day pass"), QStringLiteral("row-recorder: Sample Desk"),
          QStringLiteral("row-reference: ") + isolated(kPass)},
         false},
        {kReversal,
         {QStringLiteral("row-member: Hala Mansour · ") + isolated(QStringLiteral("#117")),
          QStringLiteral("row-recorder: Sample Desk"), QStringLiteral("row-reason: Paid twice"),
          QStringLiteral("row-reference: ") + isolated(kReversal),
          QStringLiteral("note-reverses: Reverses payment ") + isolated(QStringLiteral("3f2a9c1d"))},
         true},
    };
    ReceiptDesk desk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paymentId.toStdString());
        ReceiptPage page(desk, c.paymentId);
        ASSERT_TRUE(page.ready()) << page.errors.toStdString();
        ASSERT_TRUE(page.showReceipt());
        QStringList lines = page.shownLines();
        ASSERT_FALSE(lines.filter(QStringLiteral("row-date: ")).isEmpty());
        lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("row-date: ")); });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(page.shows(QStringLiteral("receipt-reversal")), c.red);
        // The amount has the reversal label's red exactly when it is a reversal.
        EXPECT_EQ(colorOf(page, "receipt-amount") == colorOf(page, "receipt-reversal"), c.red);
        EXPECT_EQ(page.find(QStringLiteral("receipt-gym"))->property("text").toString(), QStringLiteral("Al Nour Gym"));
    }
}

// A sale that has not reached the server says so; when the sync stamps it, the note goes
// away on the open screen.
TEST(ReceiptScreen, NotSyncedNoteLeavesWhenTheSyncStampsThePayment)
{
    ReceiptDesk desk;
    ReceiptPage page(desk, kSale);
    ASSERT_TRUE(page.ready()) << page.errors.toStdString();
    ASSERT_TRUE(page.showReceipt());
    EXPECT_TRUE(page.shows(QStringLiteral("receipt-not-synced")));
    EXPECT_EQ(page.find(QStringLiteral("receipt-not-synced"))->property("text").toString(),
              QStringLiteral("Not on the server yet; it syncs automatically."));

    db::PaymentsCompanion stamp;
    stamp.syncedAt = std::optional<db::DateTime>(db::DateTime::nowUtc());
    QList<db::SqlValue> id;
    id.append(db::SqlValue(kSale));
    await(desk.database().update(desk.database().payments(), stamp, QStringLiteral("id = ?"), id));
    EXPECT_TRUE(spinUntil([&] { return !page.shows(QStringLiteral("receipt-not-synced")); }, 5000));
    EXPECT_EQ(page.receipt->body(), QStringLiteral("receipt"));
}

// Sharing writes "receipt-<id>.png" in the temporary folder at three times the card's
// size and hands it to the share plug-in with the gym's name; a second share replaces
// the file; a share that did not take it says where it is, and no image at all says it
// failed; the button stays usable.
TEST(ReceiptScreen, ShareWritesTheCardAtThreeTimesItsSize)
{
    ReceiptDesk desk;
    test::PublishedService<test::FakeShare> share(platform::kShareService);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ReceiptPage page(desk, kSale);
    ASSERT_TRUE(page.ready()) << page.errors.toStdString();
    page.receipt->ports().tempFolder = [&temp] { return temp.path(); };
    ASSERT_TRUE(page.showReceipt());
    QQuickItem* card = page.find(QStringLiteral("receipt-card"));
    ASSERT_NE(card, nullptr);
    const QString file = QDir::cleanPath(temp.path()) + QStringLiteral("/receipt-p-sale.png");

    page.click(QStringLiteral("receipt-share"));
    ASSERT_TRUE(spinUntil([&] { return share->calls.size() == 1 && !page.receipt->busy(); }, 10000));
    EXPECT_EQ(share->calls[0].path, file);
    EXPECT_EQ(share->calls[0].mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(share->calls[0].text, QStringLiteral("Receipt from Al Nour Gym"));
    // The card as it stood when captured: its rows may still have been settling above.
    const QSize expected(std::ceil(card->width() * 3), std::ceil(card->height() * 3));
    EXPECT_EQ(QImage(file, "PNG").size(), expected);

    // Something else in its place is replaced by the second share.
    {
        QFile junk(file);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        junk.write("not a picture");
    }
    page.click(QStringLiteral("receipt-share"));
    ASSERT_TRUE(spinUntil([&] { return share->calls.size() == 2 && !page.receipt->busy(); }, 10000));
    EXPECT_EQ(QImage(file, "PNG").size(), expected);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{QStringLiteral("receipt-p-sale.png")});
    EXPECT_EQ(desk.snacks, QStringList());

    // A share that did not take the image says where it is; only no image at all is a failure.
    share->answer = false;
    page.click(QStringLiteral("receipt-share"));
    ASSERT_TRUE(spinUntil([&] { return share->calls.size() == 3 && !page.receipt->busy(); }, 10000));
    EXPECT_EQ(desk.snacks,
              QStringList{
                  QStringLiteral("The receipt image is ready at: \u2066%1\u2069").arg(QDir::toNativeSeparators(file))});
    desk.snacks.clear();
    page.receipt->ports().tempFolder = [&temp] { return temp.filePath(QStringLiteral("gone")); };
    page.click(QStringLiteral("receipt-share"));
    ASSERT_TRUE(spinUntil([&] { return !desk.snacks.isEmpty() && !page.receipt->busy(); }, 10000));
    EXPECT_EQ(desk.snacks, QStringList{QStringLiteral("Couldn't prepare the receipt image. Try again.")});
    EXPECT_EQ(share->calls.size(), 3);
    EXPECT_TRUE(page.find(QStringLiteral("receipt-share"))->isEnabled());
}

// A pulled payment id that would name a file outside the temporary folder is not used:
// nothing is written or shared, and the desk is told the receipt can't be shared.
TEST(ReceiptScreen, ShareRefusesAnIdThatLeavesTheTemporaryFolder)
{
    ReceiptDesk desk;
    test::PublishedService<test::FakeShare> share(platform::kShareService);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ReceiptPage page(desk, QStringLiteral("../x"));
    ASSERT_TRUE(page.ready()) << page.errors.toStdString();
    page.receipt->ports().tempFolder = [folder] { return folder; };
    ASSERT_TRUE(page.showReceipt());

    page.click(QStringLiteral("receipt-share"));
    ASSERT_TRUE(spinUntil([&] { return !desk.snacks.isEmpty(); }, 10000));
    EXPECT_EQ(desk.snacks, QStringList{QStringLiteral("This receipt can't be shared.")});
    EXPECT_TRUE(share->calls.isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"tmp"});
    EXPECT_FALSE(page.receipt->busy());
}

// The reverse button: the owner's, on a payment that is neither a reversal nor reversed.
TEST(ReceiptScreen, ReverseButtonOnlyForTheOwnerOnAReversiblePayment)
{
    const struct {
        const char* name;
        bool owner;
        QString paymentId;
        bool shown;
    } cases[] = {
        {"owner, sale", true, kSale, true},
        {"staff, sale", false, kSale, false},
        {"owner, reversal", true, kReversal, false},
        {"owner, reversed payment", true, kOriginal, false},
    };
    ReceiptDesk desk;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptPage page(desk, c.paymentId, c.owner);
        ASSERT_TRUE(page.ready()) << page.errors.toStdString();
        ASSERT_TRUE(page.showReceipt());
        EXPECT_EQ(page.shows(QStringLiteral("receipt-reverse")), c.shown);
        EXPECT_TRUE(page.shows(QStringLiteral("receipt-share")));
    }
}

// The reversal through the shared prompt: dismissed, nothing happens; confirmed, the
// payment is reversed, the desk is told and the open receipt redraws without the button;
// refused by the repository, its message shows and nothing is written.
TEST(ReceiptScreen, ReversalPromptOutcomes)
{
    struct Case {
        const char* name;
        std::optional<QString> answer;
        bool repositoryOwner;
        QStringList snacks;
        bool reversed;
    };
    const QString refusal = server::localWriteErrorMessage(
        QStringLiteral("en"), std::make_exception_ptr(server::NotAllowed(QStringLiteral("reverse"))));
    const std::vector<Case> cases = {
        {"dismissed", std::nullopt, true, {}, false},
        {"confirmed", QStringLiteral("Paid twice"), true, {QStringLiteral("Payment reversed.")}, true},
        {"refused", QStringLiteral("Paid twice"), false, {refusal}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDesk desk;
        subscriptions::SubscriptionsRepository::Sources sources;
        const bool owner = c.repositoryOwner;
        sources.isOwner = [owner] { return owner; };
        sources.currentUserId = [] { return qint64(7); };
        auto repository = std::make_shared<subscriptions::SubscriptionsRepository>(desk.database(), sources);

        QStringList prompts;
        frame::Messenger* messenger = frame::Messenger::instance();
        const std::optional<QString> answer = c.answer;
        const QMetaObject::Connection sheet = QObject::connect(
            messenger, &frame::Messenger::promptRequested, messenger,
            [&prompts, messenger, answer](int id, const QString& title, const QString& message, const QString& confirm,
                                          const QString& field, const QString& required) {
                prompts << title << message << confirm << field << required;
                QMetaObject::invokeMethod(
                    messenger,
                    [messenger, id, answer] { messenger->finishPrompt(id, answer ? QVariant(*answer) : QVariant()); },
                    Qt::QueuedConnection);
            });

        ReceiptPage page(desk, kSale, true);
        ASSERT_TRUE(page.ready()) << page.errors.toStdString();
        page.receipt->ports().reverse = [repository](QString id, QString reason) {
            return repository->reversePayment(std::move(id), std::move(reason));
        };
        ASSERT_TRUE(page.showReceipt());
        page.click(QStringLiteral("receipt-reverse"));
        ASSERT_TRUE(spinUntil([&] { return !prompts.isEmpty(); }, 5000));
        EXPECT_EQ(prompts, (QStringList{QStringLiteral("Reverse this payment?"),
                                        QStringLiteral("A negative payment of the same amount is recorded and the "
                                                       "linked subscription is cancelled. A reversal can't be undone."),
                                        QStringLiteral("Reverse payment"), QStringLiteral("Reason for the reversal"),
                                        QStringLiteral("Enter the reason.")}));
        if (c.snacks.isEmpty()) {
            test::spinFor(200);
        } else {
            ASSERT_TRUE(spinUntil([&] { return !desk.snacks.isEmpty(); }, 5000));
        }
        EXPECT_EQ(desk.snacks, c.snacks);
        const std::optional<subscriptions::ReceiptData> stored = await(repository->loadReceipt(kSale));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->payment.reversedByPaymentId.has_value(), c.reversed);
        if (c.reversed) {
            EXPECT_TRUE(spinUntil([&] { return page.shows(QStringLiteral("receipt-note-reversed")); }, 5000));
            EXPECT_FALSE(page.shows(QStringLiteral("receipt-reverse")));
        } else {
            EXPECT_TRUE(page.shows(QStringLiteral("receipt-reverse")));
        }
        QObject::disconnect(sheet);
    }
}

}  // namespace
}  // namespace korvane::subscriptionsviews
