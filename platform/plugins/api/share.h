#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>

namespace korvane::platform {

// Hands one file to the system's share facility.
class Share {
public:
    virtual ~Share() = default;
    // True when the file was handed over, or the user closed the share without sending
    // it (their choice, not a failure); false when it could not be handed over.
    virtual QCoro::Task<bool> shareFile(QString filePath, QString mimeType, QString text) = 0;
};

}  // namespace korvane::platform

Q_DECLARE_INTERFACE(korvane::platform::Share, "korvane.platform.Share/1")
