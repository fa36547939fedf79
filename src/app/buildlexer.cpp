// Styling of the Build pane, line by line, with the highlighted error line on top.
#include "buildlexer.h"

#include <Qsci/qsciscintilla.h>

// Style -1 sets the paper and font of every style at once; end-of-line fill makes the error line's
// blue span the pane's whole width.
TBuildLexer::TBuildLexer(QObject *parent) : QsciLexerCustom(parent)
{
    setColor(QColor(Qt::black), Default);
    setColor(QColor(0x00, 0x00, 0xFF), Word);
    setColor(QColor(0x00, 0x80, 0x00), String);
    setColor(QColor(0x80, 0x00, 0x80), Number);
    setColor(QColor(0x80, 0x00, 0x00), Symbol);
    setColor(QColor(Qt::white), ErrorLine);
    setPaper(QColor(Qt::white), -1);
    setPaper(QColor(Qt::blue), ErrorLine);
    setEolFill(true, ErrorLine);
    // Where the system has no Courier, the style hint picks its fixed-pitch font. The control
    // sizes its styles in points: 9 points are 12 pixels at the usual 96 dpi.
    QFont font(QStringLiteral("Courier"), 9);
    font.setStyleHint(QFont::TypeWriter);
    setDefaultFont(font);
    setFont(font, -1);
}

QString TBuildLexer::description(int style) const
{
    switch (style) {
    case Default: return QStringLiteral("Default");
    case Word: return QStringLiteral("Word");
    case String: return QStringLiteral("String");
    case Number: return QStringLiteral("Number");
    case Symbol: return QStringLiteral("Symbol");
    case ErrorLine: return QStringLiteral("Error line");
    }
    return {};
}

QList<int> TBuildLexer::StylesOf(const QByteArray &line)
{
    // Every byte starts as Default, so blanks and control bytes (values up to a space) stay
    // Default.
    QList<int> styles(line.size(), Default);
    qsizetype i = 0;
    while (i < line.size()) {
        const uchar c = uchar(line[i]);
        if (c <= ' ') {
            ++i;
            continue;
        }
        if (c == '"') {
            // A string runs to the next quote, included; an unclosed quote styles the rest of the
            // line as String. For example, in x "ab" y the bytes 2 to 5 are String.
            qsizetype j = line.indexOf('"', i + 1);
            j = j < 0 ? line.size() : j + 1;
            for (qsizetype k = i; k < j; ++k)
                styles[k] = String;
            i = j;
            continue;
        }
        // Every printable character belongs to words, so a word is a run up to a blank.
        qsizetype j = i;
        // The run is Number only when every byte is a digit, Word when any byte is alphanumeric,
        // an underscore or non-ASCII, and Symbol otherwise: "12" is Number, "1a" and "x:" are
        // Word, "->" is Symbol.
        bool digits = true, letters = false;
        while (j < line.size() && uchar(line[j]) > ' ' && line[j] != '"') {
            const uchar d = uchar(line[j]);
            digits = digits && d >= '0' && d <= '9';
            letters = letters || std::isalnum(d) || d >= 0x80 || d == '_';
            ++j;
        }
        const int style = digits ? Number : letters ? Word : Symbol;
        for (qsizetype k = i; k < j; ++k)
            styles[k] = style;
        i = j;
    }
    return styles;
}

void TBuildLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed || start >= end)
        return;
    // Restyle whole lines, from the first touched one to the last.
    const auto send = [ed](unsigned msg, long arg = 0) {
        return int(ed->SendScintilla(msg, static_cast<unsigned long>(arg)));
    };
    // Scintilla's lines are 0-based while m_line is 1-based, hence the l + 1 in the comparison
    // below.
    const int firstLine = send(QsciScintilla::SCI_LINEFROMPOSITION, start);
    const int lastLine = send(QsciScintilla::SCI_LINEFROMPOSITION, end);
    const int lineCount = send(QsciScintilla::SCI_GETLINECOUNT);
    const int length = send(QsciScintilla::SCI_GETLENGTH);
    startStyling(send(QsciScintilla::SCI_POSITIONFROMLINE, firstLine));
    for (int l = firstLine; l <= lastLine; ++l) {
        const int from = send(QsciScintilla::SCI_POSITIONFROMLINE, l);
        // The last line has no following line start, so it ends at the document's length.
        const int to = l + 1 < lineCount ? send(QsciScintilla::SCI_POSITIONFROMLINE, l + 1) : length;
        // An empty final line has nothing to style.
        if (to <= from)
            continue;
        QByteArray bytes(to - from, '\0');
        ed->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, bytes.data());
        // The error line takes one style for all of its bytes, line end included.
        if (l + 1 == m_line) {
            setStyling(int(bytes.size()), ErrorLine);
            continue;
        }
        const QList<int> styles = StylesOf(bytes);
        int k = 0;
        // Equal neighbouring styles are merged into runs, so setStyling is called once per run;
        // the runs add up to the line's byte count, which keeps styling in step with positions.
        while (k < styles.size()) {
            int run = 1;
            while (k + run < styles.size() && styles[k + run] == styles[k])
                ++run;
            setStyling(run, styles[k]);
            k += run;
        }
    }
}

void TBuildLexer::SetHighlightedLine(int line)
{
    // Setting the same line again does nothing; a change recolours the whole attached control.
    if (line == m_line)
        return;
    m_line = line;
    if (QsciScintilla *ed = editor())
        ed->recolor();
}
