/*
 * Splits each Qt name filter into a label and its patterns, keeping the filters' order.
 */
#include "platform/plugins/file_selector/dialog_filters.h"

#include <QRegularExpression>

namespace korvane::platform {

QList<DialogFilter> dialogFilters(const QStringList& nameFilters)
{
    // Only the last parenthesised group counts as patterns: "Images (raw) (*.png)" gives the label
    // "Images (raw)" and "*.png".
    static const QRegularExpression labelled(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)\\s*$"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QList<DialogFilter> out;
    for (const QString& filter : nameFilters) {
        const QString text = filter.trimmed();
        QString label = text;
        QString patterns = text;
        if (const auto match = labelled.match(text); match.hasMatch()) {
            // Without a label the patterns are shown instead, so "(*.png)" is labelled "*.png".
            label = match.captured(1).isEmpty() ? match.captured(2).trimmed() : match.captured(1);
            patterns = match.captured(2);
        }
        const QStringList list = patterns.split(spaces, Qt::SkipEmptyParts);
        if (list.isEmpty()) {
            continue;
        }
        out.append(DialogFilter{label, list.join(QLatin1Char(';'))});
    }
    return out;
}

}  // namespace korvane::platform
