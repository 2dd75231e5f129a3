/*
 * Lets the user choose a path in a QFileDialog without blocking the event loop. openFile and
 * saveFile each set up a dialog that starts in the Pictures folder and pass it to runDialog, which
 * opens it, suspends until it finishes and returns the first selected path, or none.
 */
#include "platform/plugins/file_selector/qt_file_selector.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace korvane::platform {

namespace {

QString picturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

// Runs the dialog and gives the chosen file. The dialog is not deleted on close: the
// wait for its answer is queued on the dialog itself, and a dialog deleted first would
// take that answer with it, leaving the caller waiting for good.
QCoro::Task<std::optional<QString>> runDialog(std::unique_ptr<QFileDialog> owned)
{
    // The dialog leaves its unique_ptr here, so this function must see to its deletion. The
    // QPointer turns null if something else deletes the dialog during the wait, which is checked
    // before it is used again.
    QPointer<QFileDialog> dialog(owned.release());
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog) {
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    // Deletion is deferred because this code may still be running inside an event delivered to the
    // dialog. The selection has already been copied.
    dialog->deleteLater();
    // A cancelled dialog can still have a file selected, so the result code is tested too.
    if (result != QDialog::Accepted || files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return files.first();
}

void setLabel(QFileDialog& dialog, QFileDialog::DialogLabel label, const QString& text)
{
    if (!text.isEmpty()) {
        dialog.setLabelText(label, text);
    }
}

}  // namespace

QCoro::Task<std::optional<QString>> QtFileSelector::openFile(QString title, QStringList nameFilters)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, title);
    // Limits the choice to one file that exists, so the first selected path is the whole answer.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!nameFilters.isEmpty()) {
        dialog->setNameFilters(nameFilters);
    }
    dialog->setDirectory(picturesFolder());
    co_return co_await runDialog(std::move(dialog));
}

QCoro::Task<std::optional<QString>> QtFileSelector::saveFile(SaveFileRequest request)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, request.title);
    // Unlike openFile, this must accept a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setLayoutDirection(request.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    if (!request.nameFilters.isEmpty()) {
        dialog->setNameFilters(request.nameFilters);
    }
    if (!request.defaultSuffix.isEmpty()) {
        dialog->setDefaultSuffix(request.defaultSuffix);
    }
    setLabel(*dialog, QFileDialog::Accept, request.acceptLabel);
    setLabel(*dialog, QFileDialog::Reject, request.cancelLabel);
    setLabel(*dialog, QFileDialog::FileName, request.fileNameLabel);
    setLabel(*dialog, QFileDialog::FileType, request.fileTypeLabel);
    setLabel(*dialog, QFileDialog::LookIn, request.lookInLabel);
    const QString folder = picturesFolder();
    dialog->setDirectory(folder);
    if (!request.fileName.isEmpty()) {
        // The name is joined to the folder, as in "card.png" in Pictures; when the system reports
        // no such folder, the bare name is used.
        dialog->selectFile(folder.isEmpty() ? request.fileName : QDir(folder).filePath(request.fileName));
    }
    co_return co_await runDialog(std::move(dialog));
}

}  // namespace korvane::platform
