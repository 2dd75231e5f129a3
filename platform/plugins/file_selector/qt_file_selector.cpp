#include "platform/plugins/file_selector/qt_file_selector.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>

namespace korvane::platform {

QCoro::Task<std::optional<QString>> QtFileSelector::openFile(QString title, QStringList nameFilters)
{
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!nameFilters.isEmpty()) {
        dialog->setNameFilters(nameFilters);
    }
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (result != QDialog::Accepted || !dialog) {
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) {
        co_return std::nullopt;
    }
    co_return files.first();
}

}  // namespace korvane::platform
