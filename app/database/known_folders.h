#pragma once
// The folders the app keeps its files in. KORVANE_PROFILE_DIR, when set, roots all of
// them in one folder so that tests and two desks on one machine stay apart.
#include <QString>
#include <optional>

namespace korvane {

// The profile folder from KORVANE_PROFILE_DIR, or none.
std::optional<QString> profileDir();
// The user's Documents folder (or the profile folder); empty when the platform has none.
QString documentsFolder();
// The application data folder (or the profile folder); empty when the platform has none.
QString appDataFolder();
// The system temporary folder (or "tmp" inside the profile folder); empty when none.
QString temporaryFolder();
// A folder of this user's own (or "files" inside the profile folder) for files the app
// writes for another program to take, such as an image to share: only the user may read
// it, and another desk's files never replace these. Empty when the platform has none.
QString privateFilesFolder();

}  // namespace korvane
