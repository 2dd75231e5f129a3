#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::platform {

// One entry of a system file dialog's type list: the label shown and the patterns it
// matches, joined by ";" ("*.png;*.jpg").
struct DialogFilter {
    QString label;
    QString patterns;
    friend bool operator==(const DialogFilter&, const DialogFilter&) = default;
};

// Qt-style name filters ("Images (*.png *.jpg)", or bare patterns "*.png *.jpg") as
// the system dialog takes them; filters without a pattern are left out.
QList<DialogFilter> dialogFilters(const QStringList& nameFilters);

}  // namespace korvane::platform
