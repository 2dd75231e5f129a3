#pragma once
// Loading QML of the app's modules in tests.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>
#include <memory>

namespace korvane::test {

// Creates the object of `qml` (source text importing the app's modules) or fails
// the test with the engine's errors.
std::unique_ptr<QObject> createQml(QQmlEngine& engine, const QByteArray& qml, QString* errors = nullptr);

}  // namespace korvane::test
