// Converting "Text (*.a;*.b)|*.a;*.b" pairs into "Text (*.a *.b)" entries.
#include "filefilter.h"

#include <QRegularExpression>
#include <QStringList>

// Parts are taken in description/pattern pairs, so an odd last part with no partner is dropped.
QString QtFileFilter(const QString &windowsFilter)
{
    // Strips one trailing parenthesised group and its spaces, so "Text (*.a;*.b)" becomes "Text"
    // before the patterns are added back in Qt's form.
    static const QRegularExpression trailingGroup(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingGroup);
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            continue;
        description = description.trimmed();
        // With no description left, the patterns stand in for it, e.g. "|*.a" gives "*.a (*.a)".
        if (description.isEmpty())
            description = patterns.join(QLatin1Char(' '));
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}
