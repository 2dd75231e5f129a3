#include "platform/plugins/file_selector/win_file_selector.h"

#include "platform/plugins/windows/shell_dialogs.h"

namespace korvane::platform {

QCoro::Task<std::optional<QString>> WinFileSelector::openFile(QString title, QStringList nameFilters)
{
    windows::FileDialogSetup setup;
    setup.title = title;
    setup.filters = dialogFilters(nameFilters);
    co_return co_await windows::showFileDialog(std::move(setup));
}

QCoro::Task<std::optional<QString>> WinFileSelector::saveFile(SaveFileRequest request)
{
    // The title, the button and the name field in the app's language; the rest of the
    // dialog is the system's and speaks the system's.
    windows::FileDialogSetup setup;
    setup.save = true;
    setup.title = request.title;
    setup.filters = dialogFilters(request.nameFilters);
    setup.fileName = request.fileName;
    setup.defaultSuffix = request.defaultSuffix;
    setup.acceptLabel = request.acceptLabel;
    setup.fileNameLabel = request.fileNameLabel;
    co_return co_await windows::showFileDialog(std::move(setup));
}

}  // namespace korvane::platform
