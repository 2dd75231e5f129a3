// The phone field's dial code stands on the same baseline as the number typed beside it,
// in both languages and at any field height.
#include "app/frame/views/theme.h"
#include "tests/support/async_test.h"
#include "tests/views/qml_support.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Test discovery runs the program without the test environment.
const bool phoneFieldOffscreen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    return true;
}();

QQuickItem* adornmentOf(QQuickItem* field, const QString& adornment)
{
    for (QQuickItem* child : field->childItems()) {
        if (child->property("text").toString().trimmed() == adornment && child->isVisible()) return child;
    }
    return nullptr;
}

TEST(PhoneFieldAdornment, TheDialCodeSitsOnTheTextsBaseline)
{
    Q_UNUSED(phoneFieldOffscreen);
    QQmlEngine engine;
    for (const bool arabic : {true, false}) {
        for (const int height : {0, 64}) {
            korvane::frame::Theme::instance()->apply(korvane::frame::Brightness::dark, arabic, false);
            QString errors;
            auto obj = korvane::test::createQml(engine,
                                                QByteArray("import QtQuick\nimport Korvane.Frame\nWindow {\n"
                                                           "    width: 400; height: 200; visible: true\n"
                                                           "    property alias phone: phone\n"
                                                           "    PhoneField { id: phone; width: 360; country: \"SY\";"
                                                           " label: \"Phone\"; text: \"0944 123 456\" }\n}"),
                                                &errors);
            ASSERT_TRUE(obj) << errors.toStdString();
            auto* window = qobject_cast<QQuickWindow*>(obj.get());
            ASSERT_TRUE(window);
            auto* phone = obj->property("phone").value<QQuickItem*>();
            auto* field = phone->property("field").value<QQuickItem*>();
            ASSERT_TRUE(field);
            if (height > 0) field->setHeight(height);
            korvane::test::spinFor(50);
            const QString adornment = phone->property("adornment").toString();
            ASSERT_FALSE(adornment.isEmpty());
            QQuickItem* prefix = adornmentOf(field, adornment);
            ASSERT_TRUE(prefix) << "no dial code beside the number";
            const double prefixBaseline = prefix->y() + prefix->baselineOffset();
            EXPECT_NEAR(prefixBaseline, field->baselineOffset(), 0.5)
                << (arabic ? "Arabic" : "English") << ", field height " << field->height();
        }
    }
}

}  // namespace
