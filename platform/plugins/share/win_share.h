#pragma once
#include "platform/plugins/api/share.h"

#include <QObject>

namespace korvane::platform {

// A desk PC has no share sheet: the user saves the file where they choose (Pictures to
// start with), and Explorer opens on it, selected, ready to be sent on.
class WinShare : public QObject, public Share {
    Q_OBJECT
    Q_INTERFACES(korvane::platform::Share)
public:
    using QObject::QObject;
    // True once the file is saved where the user chose, or when they cancelled; false when
    // it could not be written there.
    QCoro::Task<bool> shareFile(QString filePath, QString mimeType, QString text) override;
};

}  // namespace korvane::platform
