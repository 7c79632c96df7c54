/*
 * Splits a "|"-separated filter into description and pattern pairs and rebuilds each pair as one
 * "description (patterns)" entry for a Qt dialog.
 */
#include "file_filter.h"

QStringList QtNameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // The i + 1 check drops a last description that has no pattern part.
    // "Fonts|*.ttf;*.ttc|All|*.*" gives "Fonts (*.ttf *.ttc)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (!trimmed.isEmpty())
                patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        const QString shown = description.isEmpty() ? patterns.join(QLatin1Char(' ')) : description;
        filters << shown + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}
