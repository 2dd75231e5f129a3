/*
 * Shares a file by letting the user save a copy through the system's dialog and then showing that
 * copy in Explorer. A source that is not a file ends the call before the dialog; after the dialog,
 * only a failed copy gives false.
 */
#include "platform/plugins/share/win_share.h"

#include "platform/plugins/windows/shell_dialogs.h"

#include <windows.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace korvane::platform {

QCoro::Task<bool> WinShare::shareFile(QString filePath, QString mimeType, QString text)
{
    Q_UNUSED(text);
    const QFileInfo source(filePath);
    if (!source.isFile()) {
        co_return false;
    }
    windows::FileDialogSetup setup;
    setup.save = true;
    setup.fileName = source.fileName();
    setup.defaultSuffix = source.suffix();
    // A name like "report.pdf" gives the label "PDF" and the pattern "*.pdf"; without a suffix no
    // filter is set.
    if (!source.suffix().isEmpty()) {
        const QString type = mimeType == QLatin1String("image/png") ? QStringLiteral("PNG") : source.suffix().toUpper();
        setup.filters = {DialogFilter{type, QStringLiteral("*.") + source.suffix()}};
    }
    const std::optional<QString> target = co_await windows::showFileDialog(std::move(setup));
    if (!target) {
        // Cancelled: the user's choice, and the file stays where the app wrote it.
        co_return true;
    }
    const QFileInfo chosen(*target);
    // Choosing the source itself skips the copy, which would fail on one and the same file, and
    // goes on to Explorer.
    if (chosen.absoluteFilePath() != source.absoluteFilePath()) {
        // The dialog has asked before replacing a file of that name.
        if (!CopyFileW(QDir::toNativeSeparators(source.absoluteFilePath()).toStdWString().c_str(),
                       QDir::toNativeSeparators(chosen.absoluteFilePath()).toStdWString().c_str(), FALSE)) {
            qWarning("share: cannot save the file there (%lu)", GetLastError());
            co_return false;
        }
    }
    if (!windows::showInExplorer(chosen.absoluteFilePath())) {
        qWarning("share: Explorer did not open on the saved file");
    }
    co_return true;
}

}  // namespace korvane::platform
