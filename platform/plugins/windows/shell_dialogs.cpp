/*
 * Runs Windows' own file dialogs and Explorer through COM and the shell API. showFileDialog keeps
 * its setup in the coroutine, waits one turn of the event loop and then runs the dialog, which
 * blocks inside runDialog until it closes. A failure comes back as no path, just like a cancel.
 */
#include "platform/plugins/windows/shell_dialogs.h"

#include "platform/plugins/api/services.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QTimer>
#include <QWindow>

#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace korvane::platform::windows {

namespace {

std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

// Lets the caller's event handler return before the dialog's own loop starts.
QCoro::Task<> nextTurn()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    co_await qCoro(&timer, &QTimer::timeout);
}

// An empty folder means Pictures. A folder that cannot be resolved leaves the item null, and
// runDialog then sets no folder.
ComPtr<IShellItem> folderItem(const QString& folder)
{
    ComPtr<IShellItem> item;
    if (!folder.isEmpty()) {
        SHCreateItemFromParsingName(wide(QDir::toNativeSeparators(folder)).c_str(), nullptr, IID_PPV_ARGS(&item));
    } else {
        SHGetKnownFolderItem(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(&item));
    }
    return item;
}

std::optional<QString> runDialog(const FileDialogSetup& setup)
{
    ComPtr<IFileDialog> dialog;
    HRESULT hr = CoCreateInstance(setup.save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                  CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog));
    if (FAILED(hr)) {
        qWarning("file dialog: cannot create it (0x%08lx)", static_cast<unsigned long>(hr));
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // FOS_FORCEFILESYSTEM limits the choice to items with a file path, which SIGDN_FILESYSPATH
    // needs below; FOS_NOCHANGEDIR keeps browsing from changing the process's working directory.
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    options |= setup.save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST;
    dialog->SetOptions(options);
    if (!setup.title.isEmpty()) {
        dialog->SetTitle(wide(setup.title).c_str());
    }
    if (!setup.acceptLabel.isEmpty()) {
        dialog->SetOkButtonLabel(wide(setup.acceptLabel).c_str());
    }
    if (!setup.fileNameLabel.isEmpty()) {
        dialog->SetFileNameLabel(wide(setup.fileNameLabel).c_str());
    }
    std::vector<std::wstring> texts;
    // The specs point into these strings. Two are added per filter, so three filters reserve six;
    // without the reserve, growth could move short strings and leave earlier pointers dangling.
    texts.reserve(size_t(setup.filters.size()) * 2);
    std::vector<COMDLG_FILTERSPEC> specs;
    for (const DialogFilter& f : setup.filters) {
        texts.push_back(wide(f.label));
        texts.push_back(wide(f.patterns));
        specs.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str()});
    }
    if (!specs.empty()) {
        dialog->SetFileTypes(UINT(specs.size()), specs.data());
    }
    if (!setup.defaultSuffix.isEmpty()) {
        dialog->SetDefaultExtension(wide(setup.defaultSuffix).c_str());
    }
    if (!setup.fileName.isEmpty()) {
        dialog->SetFileName(wide(setup.fileName).c_str());
    }
    if (ComPtr<IShellItem> folder = folderItem(setup.folder)) {
        // A folder asked for is where it opens; otherwise Windows' last one, else Pictures.
        if (setup.folder.isEmpty()) {
            dialog->SetDefaultFolder(folder.Get());
        } else {
            dialog->SetFolder(folder.Get());
        }
    }
    hr = dialog->Show(static_cast<HWND>(dialogOwner()));
    if (FAILED(hr)) {
        // A cancel also arrives as a failed HRESULT, so it is told apart here and not logged.
        if (hr != HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
            qWarning("file dialog: failed (0x%08lx)", static_cast<unsigned long>(hr));
        }
        return std::nullopt;
    }
    ComPtr<IShellItem> result;
    PWSTR path = nullptr;
    if (FAILED(dialog->GetResult(&result)) || FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) {
        return std::nullopt;
    }
    const QString chosen = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return chosen;
}

}  // namespace

void* dialogOwner()
{
    QObject* engine = findService(QString::fromLatin1(kEngineService));
    auto* view = engine ? qobject_cast<QWindow*>(engine->property(kEngineViewProperty).value<QObject*>()) : nullptr;
    // winId() would create a native window for a view that has none, so the handle is checked
    // first.
    if (!view || !view->handle()) {
        return nullptr;
    }
    return GetAncestor(reinterpret_cast<HWND>(view->winId()), GA_ROOT);
}

QCoro::Task<std::optional<QString>> showFileDialog(FileDialogSetup setup)
{
    co_await nextTurn();
    co_return runDialog(setup);
}

bool showInExplorer(const QString& filePath)
{
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(wide(QDir::toNativeSeparators(filePath)).c_str());
    if (!item) {
        return false;
    }
    // With no child items given, the shell selects the item itself in its parent folder.
    const HRESULT hr = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
    return SUCCEEDED(hr);
}

}  // namespace korvane::platform::windows
