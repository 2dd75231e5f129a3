#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane::platform {

// What a save dialog shows: the app's own texts, so it speaks the app's language; a text
// left empty keeps the system's.
struct SaveFileRequest {
    QString title{};
    QStringList nameFilters{};  // "PNG image (*.png)"
    QString fileName{};         // offered in the user's Pictures folder
    QString defaultSuffix{};    // added to a name typed without one ("png")
    QString acceptLabel{};
    QString cancelLabel{};
    QString fileNameLabel{};
    QString fileTypeLabel{};
    QString lookInLabel{};
    bool rightToLeft = false;
};

// Lets the user pick one existing file (member photos, the gym logo), or where to save a
// new one (an image of a card).
class FileSelector {
public:
    virtual ~FileSelector() = default;
    // The chosen file's absolute path, or none when the user cancelled.
    // `nameFilters` are dialog filters such as "Images (*.png *.jpg *.jpeg)".
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) = 0;
    // The absolute path the user chose to save to (a file there may be replaced: the
    // dialog has asked), or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) = 0;
};

}  // namespace korvane::platform

Q_DECLARE_INTERFACE(korvane::platform::FileSelector, "korvane.platform.FileSelector/2")
