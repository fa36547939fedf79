// The syntax highlighters the editors choose from by file extension, their open/save filters,
// and the free functions that collect and search them. A highlighter is a description plus a
// lexer factory: QScintilla binds a lexer to a single editor, so every editor gets its own
// lexer made from the shared description.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include "settings/editoroptions.h"

class QsciLexer;

class THighlighter : public QObject {
    Q_OBJECT
public:
    THighlighter(const QString &languageName, const QString &filter, int exclusionMark,
                 QObject *owner);

    // "PHP", "HTML", "General Multi-Highlighter", ...
    QString languageName() const { return m_languageName; }
    // A Windows-style dialog filter: "Description|*.a;*.b".
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter) { m_filter = filter; }
    // Above 0: left out of the open filter.
    int exclusionMark() const { return m_exclusionMark; }

    // A new lexer with this highlighter's colours, owned by parent.
    virtual QsciLexer *CreateLexer(QObject *parent) const = 0;
    // Applies this highlighter's colours and settings to a lexer it created.
    virtual void ApplyTo(QsciLexer *lexer) const = 0;

signals:
    // Its colours changed: lexers made from it are stale (every editor using it repaints).
    void attributesChanged();

private:
    QString m_languageName;
    QString m_filter;
    int m_exclusionMark;
};

using THighlighterList = QList<QPair<QString, THighlighter *>>;

// Empties list unless append, walks owner's highlighters from the last to the first, keeps the
// first of each language name (without regard to case), then sorts by name without case.
void CollectHighlighters(const QObject *owner, THighlighterList &list, bool append);
QString BuildHighlighterFilter(const THighlighterList &list);
QString BuildExtensionFilter(const QString &title, const QStringList &extensions);
// extension includes its dot; null when none matches.
THighlighter *FindHighlighterByExtension(const THighlighterList &list, const QString &extension);

// Turns a Windows-style filter "Text|*.a;*.b|All|*" into the form the file dialogs take,
// "Text (*.a *.b);;All (*)". A parenthesised pattern list ending a description is replaced by
// the real patterns, so it is not shown twice.
QString WindowsFilterToQt(const QString &filter);

// A stored colour (0x00BBGGRR or a system colour) as a QColor; clNone gives none.
QColor ColorFromTColor(TColor color, const QColor &none = QColor());
