#pragma once
// The system's own file dialogs and Explorer, for the Windows plug-ins. Called on the
// UI thread, which the program made a single-threaded COM apartment.
#include "platform/plugins/file_selector/dialog_filters.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace korvane::platform::windows {

struct FileDialogSetup {
    bool save = false;
    QString title;             // the system's own when empty
    QList<DialogFilter> filters;
    QString folder;            // where it opens; the user's Pictures folder (or the last one used) when empty
    QString fileName;          // offered when saving
    QString defaultSuffix;     // added to a name typed without one
    QString acceptLabel;
    QString fileNameLabel;
};

// Shows the dialog, owned by the program's window, once the event loop has turned (so
// the caller's handler has returned). The chosen file's absolute path, with "/"
// separators; none when the user cancelled or the dialog failed.
QCoro::Task<std::optional<QString>> showFileDialog(FileDialogSetup setup);

// Opens the file's folder in Explorer with the file selected. False when Windows would not.
bool showInExplorer(const QString& filePath);

// The top-level window of the app's view: the owner of dialogs.
void* dialogOwner();

}  // namespace korvane::platform::windows
