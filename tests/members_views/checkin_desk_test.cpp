// The check-in screen on a desk PC: the barcode reader keeps working after every sheet,
// prompt and result closes; the result panel fits a landscape window and hides the
// screen below it.
#include "app/members/views/checkin_controller.h"
#include "tests/members_views/checkin_device.h"

#include "support/async_test.h"
#include "support/quick_items.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace korvane::membersviews {
namespace {

using members::CheckinOutcome;

// The screen alone in a window, reader mode on, signed in as the desk; every scan
// lets the member in, with or without a phone number on file.
struct ReaderDesk : CheckinDevice {
    QStringList codes;
    QQuickView view;
    CheckinController* screen = nullptr;

    ReaderDesk(QSize size, bool withPhone) : CheckinDevice(true)
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(size);
        // The app root paints a dark background; the window's own white would hide the
        // screen's light texts.
        view.setColor(Qt::black);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Korvane/Members/qml/CheckinScreen.qml")));
        if (view.status() != QQuickView::Ready) return;
        screen = qobject_cast<CheckinController*>(view.rootObject()->property("checkin").value<QObject*>());
        CheckinPorts p = ports();
        p.checkIn = [this, withPhone](QString code, db::CheckinMethod) -> QCoro::Task<CheckinOutcome> {
            codes.append(code);
            CheckinOutcome o =
                allowedOutcome(code, QStringLiteral("Lina Saleh"),
                               withPhone ? std::optional<QString>(QStringLiteral("+963944123456")) : std::nullopt);
            o.member->member.membershipNumber = QStringLiteral("117");
            co_return o;
        };
        p.addPhone.update = [](QString, members::MemberEditInput) -> QCoro::Task<void> { co_return; };
        p.addPhone.country = [] { return QStringLiteral("SY"); };
        p.addPhone.language = p.language;
        screen->setPorts(std::move(p));
        view.show();
    }

    QQuickItem* find(const char* name) const
    {
        return test::findItemNamed(view.contentItem(), QString::fromLatin1(name));
    }
    bool shown(const char* name) const
    {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    QObject* popup(const char* name) const { return view.rootObject()->findChild<QObject*>(QString::fromLatin1(name)); }
    void click(QQuickItem* item) { QTest::mouseClick(&view, Qt::LeftButton, {}, centre(item)); }
    static QPoint centre(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A keyboard-wedge reader: the card's characters, then Enter, into whatever has the focus.
    void scan(const QByteArray& code)
    {
        for (const char ch : code) QTest::keyClick(&view, ch);
        QTest::keyClick(&view, Qt::Key_Return);
    }
    bool readerFocused() const
    {
        QQuickItem* reader = find("reader-input");
        return reader && reader->hasActiveFocus();
    }
};

enum class Closing { dropInByEscape, todayByClickOutside, resultByNext, phonePromptByLater, chipClicked };

TEST(MembersViewsCheckinDesk, ReaderTakesTheNextScanAfterEachSheetAndPromptCloses)
{
    const struct {
        Closing closing;
        const char* name;
    } cases[] = {{Closing::dropInByEscape, "drop-in sheet closed with Escape"},
                 {Closing::todayByClickOutside, "today's visits closed by a click outside"},
                 {Closing::resultByNext, "result dismissed with Next"},
                 {Closing::phonePromptByLater, "add-phone prompt closed with Later"},
                 {Closing::chipClicked, "the shown mode's chip clicked"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderDesk d(QSize(1024, 768), c.closing != Closing::phonePromptByLater);
        ASSERT_NE(d.screen, nullptr) << d.view.errors().value(0).toString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.view));
        d.view.requestActivate();
        ASSERT_TRUE(test::spinUntil([&] { return d.readerFocused(); }, 2000));

        switch (c.closing) {
        case Closing::dropInByEscape: {
            QObject* sheet = d.popup("dropin-sheet");
            ASSERT_NE(sheet, nullptr);
            d.click(d.find("checkin-dropin"));
            ASSERT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }, 3000));
            QTest::keyClick(&d.view, Qt::Key_Escape);
            ASSERT_TRUE(test::spinUntil([&] { return !sheet->property("visible").toBool(); }, 3000));
            break;
        }
        case Closing::todayByClickOutside: {
            QObject* sheet = d.popup("today-sheet");
            ASSERT_NE(sheet, nullptr);
            d.click(d.find("today-button"));
            ASSERT_TRUE(test::spinUntil([&] { return sheet->property("opened").toBool(); }, 3000));
            // The sheet takes the lower 60 %: the top of the window is outside it.
            QTest::mouseClick(&d.view, Qt::LeftButton, {}, QPoint(d.view.width() / 2, 40));
            ASSERT_TRUE(test::spinUntil([&] { return !sheet->property("visible").toBool(); }, 3000));
            break;
        }
        case Closing::resultByNext:
            d.scan("m-1");
            ASSERT_TRUE(test::spinUntil([&] { return d.shown("checkin-next"); }, 2000));
            d.click(d.find("checkin-next"));
            ASSERT_TRUE(test::spinUntil([&] { return !d.screen->hasOutcome(); }, 2000));
            break;
        case Closing::phonePromptByLater: {
            d.scan("m-1");
            ASSERT_TRUE(test::spinUntil([&] { return d.shown("checkin-phone-later"); }, 2000));
            // The desk starts typing a number, then decides against it.
            auto* input = d.find("checkin-phone-field")->property("field").value<QQuickItem*>();
            ASSERT_NE(input, nullptr);
            d.click(input);
            ASSERT_TRUE(test::spinUntil([&] { return input->hasActiveFocus(); }, 2000));
            d.click(d.find("checkin-phone-later"));
            ASSERT_TRUE(test::spinUntil([&] { return d.find("checkin-phone-capture") == nullptr; }, 2000));
            break;
        }
        case Closing::chipClicked: {
            // A button takes the focus with the click; it has no use for it.
            QQuickItem* chips = d.find("checkin-mode");
            ASSERT_NE(chips, nullptr);
            QTest::mouseClick(&d.view, Qt::LeftButton, {},
                              chips->mapToScene(QPointF(20, chips->height() / 2)).toPoint());
            test::spinFor(50);
            break;
        }
        }

        // Nobody touches the screen: the next card goes straight to a check-in.
        d.scan("m-2");
        EXPECT_TRUE(test::spinUntil([&] { return d.codes.contains(QStringLiteral("m-2")); }, 2000))
            << "scans so far: " << d.codes.join(QLatin1Char(',')).toStdString();
    }
}

// Inside the window and not cut off by a clipping ancestor (a scrolled-away part of the
// panel, say).
bool reachable(QQuickItem* item, const QQuickWindow& window)
{
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!QRectF(0, 0, window.width(), window.height()).contains(rect)) return false;
    for (QQuickItem* a = item->parentItem(); a; a = a->parentItem()) {
        if (a->clip() && !a->mapRectToScene(QRectF(0, 0, a->width(), a->height())).contains(rect)) return false;
    }
    return item->isVisible() && item->isEnabled();
}

TEST(MembersViewsCheckinDesk, ResultWithThePhoneFormFitsLandscapeWindowsAndHidesTheReaderPanel)
{
    // Pixels are compared: the software renderer draws the same on every machine.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    for (const QSize size : {QSize(1024, 768), QSize(1280, 720)}) {
        SCOPED_TRACE(size.width());
        ReaderDesk d(size, false);
        ASSERT_NE(d.screen, nullptr) << d.view.errors().value(0).toString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.view));
        QQuickItem* ready = d.find("reader-ready");
        ASSERT_NE(ready, nullptr);
        const QRect readyRect = ready->mapRectToScene(QRectF(0, 0, ready->width(), ready->height())).toAlignedRect();
        ASSERT_FALSE(readyRect.isEmpty());

        test::await(d.screen->submit(QStringLiteral("m-7"), db::CheckinMethod::qr));
        ASSERT_TRUE(test::spinUntil([&] { return d.shown("checkin-phone-capture"); }, 2000));
        test::spinFor(100);

        for (const char* name : {"checkin-phone-field", "checkin-phone-save", "checkin-phone-later",
                                 "checkin-member-page", "checkin-next"}) {
            QQuickItem* item = d.find(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_TRUE(reachable(item, d.view)) << name;
        }

        // Whatever the reader panel shows, the panel over it looks the same: nothing of
        // the screen below reads through.
        const QImage over = d.view.grabWindow();
        ready->parentItem()->setVisible(false);
        test::spinFor(50);
        const QImage bare = d.view.grabWindow();
        ready->parentItem()->setVisible(true);
        ASSERT_EQ(over.size(), bare.size());
        const qreal dpr = over.devicePixelRatio();
        int worst = 0;
        for (int y = readyRect.top(); y <= readyRect.bottom(); ++y) {
            for (int x = readyRect.left(); x <= readyRect.right(); ++x) {
                const QColor a = over.pixelColor(int(x * dpr), int(y * dpr));
                const QColor b = bare.pixelColor(int(x * dpr), int(y * dpr));
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        }
        EXPECT_LE(worst, 2) << "the reader panel's text shows through the result";

        // Both ends of the panel answer a click.
        d.click(d.find("checkin-phone-later"));
        ASSERT_TRUE(test::spinUntil([&] { return d.find("checkin-phone-capture") == nullptr; }, 2000));
        d.click(d.find("checkin-next"));
        EXPECT_TRUE(test::spinUntil([&] { return !d.screen->hasOutcome(); }, 2000));
    }
}

}  // namespace
}  // namespace korvane::membersviews
