/*
 * Builds a path confined to one folder and writes a file there in one replacing step.
 */
#include "app/frame/saved_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace korvane::frame {

std::optional<QString> fileDirectlyIn(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty()) {
        return std::nullopt;
    }
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + name);
    // With folder "/out", "../x" cleans to "/x", whose parent is not "/out". The second test
    // matters for the root folder, which is its own parent.
    if (QFileInfo(path).absolutePath() != root || path == root) {
        return std::nullopt;
    }
    return path;
}

bool writeFileReplacing(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // A short write counts as failure.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace korvane::frame
