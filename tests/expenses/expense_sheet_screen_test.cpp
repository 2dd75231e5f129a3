// The expense form sheet in a window, in both directions: the category chips with their
// icons at the start side, a tap on a chip's icon choosing that chip, and a save the
// database refuses leaving the sheet open and usable.
#include "app/accounts/data/report_period.h"
#include "app/accounts/views/expense_form.h"
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/frame/views/app_icon.h"
#include "app/frame/views/app_scope.h"
#include "app/frame/views/layout_direction.h"
#include "app/frame/views/theme.h"
#include "app/members/core/desk_session.h"

#include "support/async_test.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace korvane::accountsviews {
namespace expense_sheet_screen_test {

using test::await;
using test::spinUntil;

// Drives the real expense sheet in a window, backed by an on-disk database in a temporary
// directory. The sheet tests first build a Desk, which fixes the clock, language, user and theme,
// then a SheetPage, which loads the QML and hands the Desk's scope to the sheet. The sheet has to
// be opened with openNew before its items are looked up and clicked. Results are read back from
// the form controller, the messages gathered by the Desk, and the database. The dormant chip test
// uses neither helper and loads the members list by itself.
struct Desk {
    // Declared first so that it is destroyed last: the preferences and the database both keep
    // their files in it.
    QTemporaryDir dir;
    std::unique_ptr<frame::ProviderContainer> c;
    std::unique_ptr<frame::AppScope> scope;
    QStringList messages;

    explicit Desk(bool arabic)
    {
        c = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      await(frame::PreferencesStore::open(dir.filePath(QStringLiteral("p.ini"))))),
            frame::overrideWithObject(frame::appDatabaseProvider,
                                      db::AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")))),
            frame::overrideWith(accounts::deviceClockProvider, [](frame::ProviderContainer&) {
                // A fixed clock keeps "today" in the form independent of the machine's date.
                return std::make_unique<accounts::DeviceClock>(
                    [] { return QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC); });
            })});
        // The locale picks the texts, while the direction comes from the Theme below. The
        // refused-save test compares an English message, so the locale must be settled before the
        // sheet is built.
        await(c->read(frame::localeProvider).setLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")));
        members::DeskSession desk;
        desk.userId = 7;
        c->read(members::deskSessionProvider).setState(desk);
        // Connected before a sheet exists, so no message it raises is missed.
        QObject::connect(&c->read(frame::messengerKeyProvider), &frame::AppMessenger::messageRequested,
                         [this](const QString& text) { messages.append(text); });
        scope = std::make_unique<frame::AppScope>(*c);
        // The Theme is shared by the whole process, so each Desk applies it again; otherwise the
        // direction of the previous pass would carry over.
        frame::Theme::instance()->apply(frame::Brightness::light, arabic, false);
    }
    // Runs before the members are destroyed, so the container is shut down while the scope and the
    // directory still exist.
    ~Desk() { c->dispose(); }
    db::AppDatabase& database() { return c->read(frame::appDatabaseProvider); }
};

struct SheetPage {
    // Declared before root, so the window is destroyed before the engine that created it.
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    // Window and sheet point into the object tree that root owns. They and the form stay null when
    // the QML does not load.
    QQuickWindow* window = nullptr;
    QObject* sheet = nullptr;
    ExpenseFormController* form = nullptr;
    // Copied out because the component that holds the errors lives only as long as the
    // constructor.
    QString errors;

    explicit SheetPage(Desk& desk)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // QML ids cannot be reached from C++, so the alias on the window is what lets the sheet be
        // read as a property.
        component.setData(
            "import QtQuick\nimport Korvane.Frame\nimport Korvane.Accounts\n"
            "Window { width: 1024; height: 768; color: Theme.colors.background\n"
            "  property alias sheet: it\n  ExpenseFormSheet { id: it } }",
            QUrl(QStringLiteral("qrc:/expense-sheet-test.qml")));
        root.reset(component.create());
        errors = component.errorString();
        window = qobject_cast<QQuickWindow*>(root.get());
        // A constructor cannot use the fatal assertions, so it stops here with form null; the
        // tests assert on form and print the errors.
        if (!window) return;
        frame::followThemeDirection(*window, engine);
        sheet = root->property("sheet").value<QObject*>();
        // The sheet is created without its scope and receives it here, before the form is read and
        // before openNew is called.
        sheet->setProperty("app", QVariant::fromValue(static_cast<QObject*>(desk.scope.get())));
        form = sheet->property("form").value<ExpenseFormController*>();
    }
    // Reports failure as a bool for the caller to assert on. It waits for the window to be
    // exposed, then runs the event loop for up to three seconds until the sheet says it is open,
    // so that clicks meet a sheet in place.
    bool openNew()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window)) return false;
        QMetaObject::invokeMethod(sheet, "openNew");
        return spinUntil([this] { return sheet->property("opened").toBool(); }, 3000);
    }
    QQuickItem* find(const char* name) const
    {
        return test::findItemNamed(window->contentItem(), QString::fromLatin1(name));
    }
    // Sends a real mouse event to the item's centre, so whatever lies on top there receives it. A
    // 16 wide icon at scene x 100 is hit at x 108. The item must not be null.
    void click(QQuickItem* item)
    {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

// Walks depth first, parent before children, in childItems() order. That order does not follow
// screen positions, so a mirrored layout gives the same list.
void collectIcons(QQuickItem* item, QList<frame::AppIcon*>& out)
{
    if (auto* icon = qobject_cast<frame::AppIcon*>(item)) out.append(icon);
    for (QQuickItem* child : item->childItems()) collectIcons(child, out);
}

// Measured in scene coordinates, so mirroring shows up in the result and items with different
// parents can be compared.
qreal centreX(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, 0)).x();
}

TEST(ExpenseSheetScreen, CategoryChipsShowTheirIconsAtTheStartSide)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        Desk desk(arabic);
        // Declared after the Desk so that it is destroyed first, while the scope its sheet uses
        // still exists.
        SheetPage page(desk);
        ASSERT_TRUE(page.form) << page.errors.toStdString();
        ASSERT_TRUE(page.openNew());
        QQuickItem* chips = page.find("expense-categories");
        ASSERT_NE(chips, nullptr);
        QList<frame::AppIcon*> icons;
        collectIcons(chips, icons);
        QStringList names;
        for (frame::AppIcon* icon : icons) {
            names << icon->name();
            EXPECT_TRUE(icon->isVisible());
            EXPECT_EQ(icon->width(), 16);
            EXPECT_TRUE(frame::AppIcon::known(icon->name())) << icon->name().toStdString();
            // The icon sits before its label in the reading direction.
            QQuickItem* row = icon->parentItem();
            // The label is the last child in both directions, because mirroring moves items
            // without reordering childItems().
            QQuickItem* label = row->childItems().last();
            // In English the comparison must be true; in Arabic it must be false, with the icon to
            // the right of its label.
            EXPECT_EQ(centreX(icon) < centreX(label), !arabic) << icon->name().toStdString();
        }
        // The taps below index into this order: 2 is "build", the maintenance chip, and 4 is
        // "more-horiz", the other chip.
        EXPECT_EQ(names, (QStringList{"home-work", "badge", "build", "shopping-bag", "more-horiz"}));

        // A tap on the icon chooses its chip, the same as a tap on the label.
        page.click(icons[2]);
        EXPECT_EQ(page.form->category(), db::ExpenseCategory::maintenance);
        // The chip is already chosen, so this also shows that a second tap does not clear it.
        page.click(icons[2]->parentItem()->childItems().last());
        EXPECT_EQ(page.form->category(), db::ExpenseCategory::maintenance);
        page.click(icons[4]);
        EXPECT_EQ(page.form->category(), db::ExpenseCategory::other);
    }
}

// The members list's "Dormant" chip, in the look of the choice chips: its icon before
// its label in both directions, and a tap on the icon toggling the chip.
TEST(ExpenseSheetScreen, TheDormantChipShowsItsIconToo)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        // There is no Desk here to set the direction, so the Theme is applied directly, before the
        // screen is created.
        frame::Theme::instance()->apply(frame::Brightness::light, arabic, false);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Korvane.Members\n"
            "Window { width: 1024; height: 768; property alias screen: s\n"
            "  MembersListScreen { id: s; anchors.fill: parent } }",
            QUrl(QStringLiteral("qrc:/members-list-chips-test.qml")));
        std::unique_ptr<QObject> root(component.create());
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_NE(window, nullptr) << component.errorString().toStdString();
        frame::followThemeDirection(*window, engine);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QQuickItem* chip = test::findItemNamed(window->contentItem(), QStringLiteral("dormant-filter"));
        ASSERT_NE(chip, nullptr);
        chip->setVisible(true);  // shown once some member is dormant
        QQuickItem* list = qobject_cast<QQuickItem*>(root->property("screen").value<QObject*>());
        QObject* controller = list->property("list").value<QObject*>();
        // The chip was hidden until now, so its size may only arrive with a later layout pass;
        // positions measured before that would mean nothing.
        ASSERT_TRUE(spinUntil([&] { return chip->width() > 0; }, 2000));

        QList<frame::AppIcon*> icons;
        collectIcons(chip, icons);
        ASSERT_EQ(icons.size(), 1);
        EXPECT_EQ(icons[0]->name(), QStringLiteral("dormant"));
        EXPECT_TRUE(icons[0]->isVisible());
        EXPECT_EQ(icons[0]->width(), 16);
        QQuickItem* label = icons[0]->parentItem()->childItems().last();
        EXPECT_EQ(centreX(icons[0]) < centreX(label), !arabic);

        // Checked before the tap, so that the true value afterwards can only come from the toggle.
        EXPECT_FALSE(controller->property("dormantOnly").toBool());
        QTest::mouseClick(window, Qt::LeftButton, {},
                          icons[0]->mapToScene(QPointF(icons[0]->width() / 2, icons[0]->height() / 2)).toPoint());
        EXPECT_TRUE(controller->property("dormantOnly").toBool());
    }
}

TEST(ExpenseSheetScreen, ARefusedSaveKeepsTheSheetOpenAndUsable)
{
    Desk desk(false);
    SheetPage page(desk);
    ASSERT_TRUE(page.form) << page.errors.toStdString();
    ASSERT_TRUE(page.openNew());
    // The trigger aborts the insert into pending_ops, so the save fails at its queued operation.
    // It is installed once the sheet is open, leaving the opening itself undisturbed.
    await(desk.database().customUpdate(
        QStringLiteral("CREATE TRIGGER refuse_ops BEFORE INSERT ON pending_ops BEGIN SELECT RAISE(ABORT, 'full'); END"),
        {}, {}));
    QQuickItem* amount = page.find("expense-amount");
    ASSERT_NE(amount, nullptr);
    // The click gives the field focus; the key events go to the window, which passes them to the
    // focused item.
    page.click(amount);
    for (const char key : {'2', '5', '0', '0'}) QTest::keyClick(page.window, key);
    page.form->chooseCategory(QStringLiteral("rent"));
    QQuickItem* save = page.find("expense-save");
    ASSERT_NE(save, nullptr);
    page.click(save);
    // The message is the sign that the failed save has finished, so the state checks below wait
    // for it.
    ASSERT_TRUE(spinUntil([&] { return !desk.messages.isEmpty(); }, 3000));
    // Comparing the whole list also proves that the failure is reported once, and without the
    // database's own text.
    EXPECT_EQ(desk.messages, QStringList{QStringLiteral("Couldn't save on this phone. Try again.")});
    EXPECT_TRUE(page.sheet->property("opened").toBool());
    EXPECT_FALSE(save->property("busy").toBool());
    EXPECT_TRUE(amount->isEnabled());
    EXPECT_EQ(amount->property("text").toString(), QStringLiteral("2500"));

    // Once the database takes writes again, the same sheet saves and closes.
    await(desk.database().customUpdate(QStringLiteral("DROP TRIGGER refuse_ops"), {}, {}));
    // Nothing is typed or chosen again: this save works from what the sheet kept after the
    // refusal.
    page.click(save);
    ASSERT_TRUE(spinUntil([&] { return !page.sheet->property("visible").toBool(); }, 3000));
    const QList<db::ExpenseRow> rows = await(desk.database().select(desk.database().expenses()));
    // Exactly one row means the refused attempt left none behind.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].amount, 2500);
}

}  // namespace expense_sheet_screen_test
}  // namespace korvane::accountsviews
