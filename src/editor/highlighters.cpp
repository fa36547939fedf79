// The highlighter base and the free functions over highlighter lists: collecting a registry
// from an owner's children, building dialog filters, and choosing a highlighter by extension.
#include "highlighters.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <algorithm>

// Only stores the three values. Making owner the QObject parent is what lets CollectHighlighters
// find this highlighter among the owner's children.
THighlighter::THighlighter(const QString &languageName, const QString &filter,
                           int exclusionMark, QObject *owner)
    : QObject(owner), m_languageName(languageName), m_filter(filter),
      m_exclusionMark(exclusionMark)
{
}

void CollectHighlighters(const QObject *owner, THighlighterList &list, bool append)
{
    // With append set, entries already in list take precedence over the owner's highlighters of
    // the same name, because the duplicate check below scans the whole list, earlier entries
    // included.
    if (!append)
        list.clear();
    // A null owner still empties the list unless append is set, and returns before the sort.
    if (!owner)
        return;
    const QObjectList &children = owner->children();
    // Walking backwards means that when two children share a name apart from case, the one added
    // to the owner last is kept.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto *h = qobject_cast<THighlighter *>(*it);
        if (!h)
            continue;
        const QString name = h->languageName();
        // Each child scans the whole list, so collecting n highlighters costs about n squared name
        // comparisons.
        const bool known = std::any_of(list.cbegin(), list.cend(), [&](const auto &entry) {
            return entry.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            list.append({name, h});
    }
    // stable_sort keeps names that differ only in case in the order they were collected.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
}

QString BuildHighlighterFilter(const THighlighterList &list)
{
    QString result;
    for (const auto &entry : list) {
        const THighlighter *h = entry.second;
        // Null entries, highlighters with an exclusion mark above zero and empty filters add
        // nothing.
        if (!h || h->exclusionMark() > 0 || h->filter().isEmpty())
            continue;
        result += h->filter();
        // Every piece ends in exactly one bar, so the pieces join as "A|*.a|B|*.b|". A non-empty
        // result always ends with a bar.
        if (!result.endsWith(QLatin1Char('|')))
            result += QLatin1Char('|');
    }
    return result;
}

// Extensions come without their dot. Title "PHP" with {"php","inc"} gives "PHP
// (*.php;*.inc)|*.php;*.inc", and an empty list gives "PHP ()|".
QString BuildExtensionFilter(const QString &title, const QStringList &extensions)
{
    QStringList patterns;
    patterns.reserve(extensions.size());
    for (const QString &ext : extensions)
        patterns << QStringLiteral("*.") + ext;
    const QString joined = patterns.join(QLatin1Char(';'));
    return title + QStringLiteral(" (") + joined + QStringLiteral(")|") + joined;
}

THighlighter *FindHighlighterByExtension(const THighlighterList &list, const QString &extension)
{
    // Both sides are lowered, so the match ignores case.
    const QString ext = extension.toLower();
    if (ext.isEmpty() || list.isEmpty())
        return nullptr;
    for (const auto &entry : list) {
        THighlighter *h = entry.second;
        if (!h)
            continue;
        const QString filter = h->filter().toLower();
        // The description before the first bar is never searched, so a description that mentions
        // the extension cannot match.
        const qsizetype bar = filter.indexOf(QLatin1Char('|'));
        if (bar < 0)
            continue;
        const QString patterns = filter.mid(bar + 1);
        // Every occurrence counts: ".ph" must still be found in "*.php;*.ph".
        for (qsizetype at = patterns.indexOf(ext); at >= 0; at = patterns.indexOf(ext, at + 1)) {
            const qsizetype end = at + ext.size();
            // A hit counts only where it ends at a ';' or at the end of the patterns. For ".ph" in
            // "*.php;*.ph", the hit at 1 ends before 'p' and is rejected, while the hit at 7 ends
            // at size 10 and matches.
            if (end == patterns.size() || patterns.at(end) == QLatin1Char(';'))
                return h;
        }
    }
    return nullptr;
}

QString WindowsFilterToQt(const QString &filter)
{
    // Removes only a final group without nested parentheses, together with the whitespace around
    // it.
    static const QRegularExpression trailingGroup(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Works pair by pair. A last description that has no pattern part after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingGroup);
        description = description.trimmed();
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns)
            p = p.trimmed();
        // SkipEmptyParts runs before trimming, so a piece of spaces only becomes empty later and
        // is removed here.
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            continue;
        // A blank description falls back to the pattern list. "|*.a" gives "*.a (*.a)".
        if (description.isEmpty())
            description = patterns.join(QLatin1Char(' '));
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                   + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// The Windows system colour indexes the settings may name, as palette roles.
QColor SystemPaletteColor(int index)
{
    const QPalette pal = QGuiApplication::palette();
    // Colours are read from the application palette at the time of each call. Indexes not listed
    // fall back to the window colour.
    switch (index) {
    case 5: // window
        return pal.color(QPalette::Base);
    case 8: // window text
        return pal.color(QPalette::Text);
    case 13: // highlight
        return pal.color(QPalette::Highlight);
    case 14: // highlight text
        return pal.color(QPalette::HighlightedText);
    case 15: // button face
    case 4:  // menu
        return pal.color(QPalette::Button);
    case 7:  // menu text
    case 18: // button text
        return pal.color(QPalette::ButtonText);
    case 16: // button shadow
        return pal.color(QPalette::Dark);
    case 17: // gray text
        return pal.color(QPalette::Disabled, QPalette::Text);
    case 20: // button highlight
        return pal.color(QPalette::Light);
    case 23: // info text
        return pal.color(QPalette::ToolTipText);
    case 24: // info background
        return pal.color(QPalette::ToolTipBase);
    default:
        return pal.color(QPalette::Window);
    }
}

} // namespace

QColor ColorFromTColor(TColor color, const QColor &none)
{
    // clNone is tested first, so it never reaches the system or RGB branches.
    if (color == clNone)
        return none;
    // Only the low byte selects the system colour.
    if (IsSystemColor(color))
        return SystemPaletteColor(color & 0xFF);
    const quint32 v = quint32(color);
    // The red byte is the lowest. 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
