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

}  // namespace korvane::platform
