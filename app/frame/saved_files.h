#pragma once
// Files the app writes for other programs to read (shared images): kept inside their
// folder and replaced whole.
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::frame {

// `folder`/`name` when that path lies directly in `folder` (no separators or ".." in
// `name` lead elsewhere); none for an empty folder or name.
std::optional<QString> fileDirectlyIn(const QString& folder, const QString& name);

// Writes `bytes` beside `path` and renames them over it, so a reader never sees half of
// an earlier or a new file. False when anything fails.
bool writeFileReplacing(const QString& path, const QByteArray& bytes);

}  // namespace korvane::frame
