// Version texts of the update headers and the stored update state.
#include "fuzz/targets/fuzz_support.h"

#include "app/settings/core/app_update.h"

using namespace korvane;

KORVANE_FUZZ_TARGET(app_version)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QVersionNumber v = settings::parseAppVersion(text);
    fuzz::require(v.segmentCount() >= 3, QStringLiteral("a version has fewer than three numbers"));
    // Comparing is an order: the text against itself is equal, both ways agree.
    fuzz::require(settings::compareAppVersion(text, text) == 0, QStringLiteral("a version differs from itself"));
    const QString other = QStringLiteral("1.2.3");
    const int ab = settings::compareAppVersion(text, other);
    const int ba = settings::compareAppVersion(other, text);
    fuzz::require((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0), QStringLiteral("comparing is not symmetric"));
    return 0;
}
