#pragma once
// Where an opened push message or tapped notification leads inside the app.
#include <QString>

#include <optional>

namespace korvane::sync {

// An id that may name a record in a link: 1 to 64 letters, digits and hyphens.
bool isLinkRecordId(const QString& id);

// The app's location for a message's route. Links never leave the app: a scheme or a
// host, text that does not parse, and every path the table does not know give
// "/checkin". Doubled slashes, a trailing slash, the query and the fragment are ignored.
QString routeForLink(const std::optional<QString>& link, bool owner);

}  // namespace korvane::sync
