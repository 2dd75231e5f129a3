/*
 * Builds QML objects from source text for the tests, after setting the controls' style and the
 * theme's asset folder once per process.
 */
#include "tests/views/qml_support.h"

#include "app/frame/views/theme.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQuickStyle>

Q_IMPORT_QML_PLUGIN(Korvane_FramePlugin)

namespace korvane::test {

std::unique_ptr<QObject> createQml(QQmlEngine& engine, const QByteArray& qml, QString* errors)
{
    // The style must be chosen before any Quick Controls module loads, so this precedes the first
    // component.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        korvane::frame::Theme::instance()->setAssetsRoot(QString::fromLocal8Bit(qgetenv("KORVANE_SOURCE_DIR")));
        return true;
    }();
    Q_UNUSED(styled);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Test.qml")));
    std::unique_ptr<QObject> obj(component.create());
    if (errors) {
        *errors = component.errorString();
    }
    return obj;
}

}  // namespace korvane::test
