/*
 * Picks the folders the program writes to. When KORVANE_PROFILE_DIR is set, each function answers
 * with that folder or one inside it, which keeps a whole profile in one place; otherwise the
 * platform's standard locations are used.
 */
#include "app/database/known_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace korvane {

std::optional<QString> profileDir()
{
    const QString dir = qEnvironmentVariable("KORVANE_PROFILE_DIR");
    if (dir.isEmpty()) {
        return std::nullopt;
    }
    QDir().mkpath(dir);
    // A relative setting is resolved against the current directory at the time of the call.
    return QDir(dir).absolutePath();
}

QString documentsFolder()
{
    if (auto p = profileDir()) {
        return *p;
    }
    // The folder may not exist yet on a new account; the database file goes straight into it.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
    }
    return dir;
}

QString appDataFolder()
{
    if (auto p = profileDir()) {
        return *p;
    }
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
    }
    return dir;
}

QString temporaryFolder()
{
    if (auto p = profileDir()) {
        const QString tmp = QDir(*p).filePath(QStringLiteral("tmp"));
        QDir().mkpath(tmp);
        return tmp;
    }
    return QDir::tempPath();
}

QString privateFilesFolder()
{
    QString base;
    if (auto p = profileDir()) {
        base = *p;
    } else {
        base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    }
    // An empty result means no usable folder, so callers must check before building a path from
    // it.
    if (base.isEmpty()) {
        return {};
    }
    const QString dir = QDir(base).filePath(QStringLiteral("files"));
    if (!QDir().mkpath(dir)) {
        return {};
    }
    // On Unix a directory needs the execute bit to be entered, hence ExeOwner.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

}  // namespace korvane
