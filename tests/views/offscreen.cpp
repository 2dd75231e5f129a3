// Test discovery runs the programs without the test environment: default to the
// offscreen platform so a missing display does not abort them.
#include <QByteArray>
#include <QtGlobal>

namespace {
const bool offscreenByDefault = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    }
    return true;
}();
}  // namespace
