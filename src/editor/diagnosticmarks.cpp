// Drawing live diagnostics with Scintilla's own indicators and markers.
#include "diagnosticmarks.h"

#include "syneditor.h"

#include <QToolTip>

namespace {

// The two diagnostic marker numbers as a bit mask, for adding to the glyph margin's mask. Example:
// ErrorMarker 6 and WarningMarker 7 give bits 0x40 | 0x80 = 0xC0.
constexpr int MarkerMask =
    (1 << TDiagnosticMarks::ErrorMarker) | (1 << TDiagnosticMarks::WarningMarker);

} // namespace

TDiagnosticMarks *TDiagnosticMarks::Find(const TSynEditor *editor)
{
    // Only direct children of the editor are searched, so the object is found only when the editor
    // is its Qt parent, as the constructor makes it. A null editor gives null.
    return editor ? editor->findChild<TDiagnosticMarks *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Reusing the existing object means the indicators and markers are defined only once per control.
// A new one is parented to the editor, which then owns and deletes it.
TDiagnosticMarks *TDiagnosticMarks::For(TSynEditor *editor)
{
    if (TDiagnosticMarks *marks = Find(editor))
        return marks;
    return new TDiagnosticMarks(editor);
}

TDiagnosticMarks::TDiagnosticMarks(TSynEditor *editor) : QObject(editor), m_editor(editor)
{
    setObjectName(QStringLiteral("diagnosticMarks"));
    // Only the drawing style and colour are set here. Ranges are filled with these indicators
    // later, in SetProblems.
    m_editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, ErrorIndicator,
                            QsciScintillaBase::INDIC_SQUIGGLE);
    m_editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, ErrorIndicator, 0x0000E0L);
    m_editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, WarningIndicator,
                            QsciScintillaBase::INDIC_DOTS);
    m_editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, WarningIndicator, 0x0090C0L);
    m_editor->markerDefine(QsciScintilla::Circle, ErrorMarker);
    m_editor->setMarkerBackgroundColor(QColor(0xE0, 0, 0), ErrorMarker);
    m_editor->setMarkerForegroundColor(QColor(0x80, 0, 0), ErrorMarker);
    m_editor->markerDefine(QsciScintilla::SmallRectangle, WarningMarker);
    m_editor->setMarkerBackgroundColor(QColor(0xC0, 0x90, 0), WarningMarker);
    m_editor->setMarkerForegroundColor(QColor(0x80, 0x60, 0), WarningMarker);
    // The glyph margin's current mask is read and ORed with the new bits rather than replaced, so
    // markers the margin already showed keep showing.
    const int glyphMask = int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETMARGINMASKN,
                                                      TSynEditor::GlyphMargin));
    m_editor->setMarginMarkerMask(TSynEditor::GlyphMargin, glyphMask | MarkerMask);
    // Without a dwell time Scintilla sends no dwell notifications, and ShowTip would never run.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, 400);
    connect(m_editor, &QsciScintillaBase::SCN_DWELLSTART, this, &TDiagnosticMarks::ShowTip);
    // Ending a dwell hides any tool tip, whichever branch of ShowTip showed it.
    connect(m_editor, &QsciScintillaBase::SCN_DWELLEND, this,
            [](int, int, int) { QToolTip::hideText(); });
}

void TDiagnosticMarks::SetProblems(const QList<TLiveProblem> &problems)
{
    // The current indicator must be set before each range is cleared. Both indicators are cleared
    // over the whole text and every marker is deleted, so no old mark is left behind next to the
    // new ones.
    const long length = m_editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (int indicator : {ErrorIndicator, WarningIndicator}) {
        m_editor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, indicator);
        m_editor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0L, length);
    }
    m_editor->markerDeleteAll(ErrorMarker);
    m_editor->markerDeleteAll(WarningMarker);
    m_marks.clear();
    const int lines = m_editor->LineCount();
    for (const TLiveProblem &p : problems) {
        const int line = qBound(1, p.line, qMax(1, lines));
        const QString text = m_editor->LineText(line);
        TLiveSpan span{p.column, p.length};
        // Without a column, the span is searched for in the line's text with the help of the
        // message. With a column but no length, only the length is found, from the text starting
        // at that 1-based column.
        if (p.column <= 0)
            span = LocateProblem(text, p.message);
        else if (span.length <= 0)
            span.length = LocateProblem(text.mid(p.column - 1), QString()).length;
        const bool error = p.severity == TLiveProblem::Error;
        // markerAdd takes a 0-based line. Its handle is kept so the line the marker has moved to
        // can be asked for later.
        TMark mark{p, m_editor->markerAdd(line - 1, error ? ErrorMarker : WarningMarker),
                   span.length};
        // The stored problem keeps the clamped line and the span actually used, so Problems
        // reports what is really marked.
        mark.problem.line = line;
        mark.problem.column = span.column;
        mark.problem.length = span.length;
        // A span of zero length still gets its gutter marker, but no squiggle.
        if (span.length > 0) {
            // Both ends come from a column on the same 1-based line, and the fill length is their
            // difference. Example: column 5 with length 3 fills the characters of columns 5 to 7.
            const long from = m_editor->PositionOf(span.column, line);
            const long to = m_editor->PositionOf(span.column + span.length, line);
            m_editor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                                    error ? ErrorIndicator : WarningIndicator);
            m_editor->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, from, to - from);
        }
        m_marks << mark;
    }
}

int TDiagnosticMarks::CurrentLine(const TMark &m) const
{
    // markerLine is 0-based, and -1 once the marker went with a deleted line. That -1 is passed on
    // unchanged; any other line becomes 1-based.
    const int line = m_editor->markerLine(m.handle);
    return line < 0 ? -1 : line + 1;
}

QList<TLiveProblem> TDiagnosticMarks::Problems() const
{
    // Lines come from the marker handles rather than the stored problems, because edits move
    // markers but not the stored line numbers.
    QList<TLiveProblem> out;
    for (const TMark &m : m_marks) {
        const int line = CurrentLine(m);
        if (line < 0)
            continue; // its line was deleted
        TLiveProblem p = m.problem;
        p.line = line;
        out << p;
    }
    return out;
}

QString TDiagnosticMarks::MessagesAt(int line) const
{
    // Messages are split by severity so that all errors come before any warning, each group in the
    // order given to SetProblems. The result is empty when no mark stands on the line.
    QStringList errors;
    QStringList warnings;
    for (const TMark &m : m_marks)
        if (CurrentLine(m) == line)
            (m.problem.severity == TLiveProblem::Error ? errors : warnings) << m.problem.message;
    return (errors + warnings).join(QLatin1Char('\n'));
}

bool TDiagnosticMarks::HasIndicatorAt(long position, int indicator) const
{
    // The value is nonzero only where SetProblems filled that indicator.
    return m_editor->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator,
                                   position) != 0;
}

QString TDiagnosticMarks::MessageAtPosition(long position) const
{
    if (position < 0 || m_marks.isEmpty())
        return {};
    // The position is turned into a 1-based line, and every message on that line is returned, not
    // just the one whose span covers the position.
    const int line =
        int(m_editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position)) + 1;
    return MessagesAt(line);
}

void TDiagnosticMarks::ShowTip(int position, int x, int y)
{
    QString text;
    // Over the text, a tip shows only when one of the two indicators covers the dwell position. A
    // negative position with the pointer near the left edge is treated as the gutter.
    if (position >= 0 && (HasIndicatorAt(position, ErrorIndicator)
                          || HasIndicatorAt(position, WarningIndicator)))
        text = MessageAtPosition(position);
    else if (position < 0 && x < m_editor->viewport()->x() + 30) {
        // Over the gutter: the line under the pointer.
        const long pos = m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                                 long(m_editor->viewport()->width() / 2), long(y));
        // The line is taken from the text position at the middle of the viewport's width, at the
        // pointer's height.
        text = MessageAtPosition(pos);
    }
    // The tip is placed at the pointer, mapped to global coordinates. An empty text shows nothing.
    if (!text.isEmpty())
        QToolTip::showText(m_editor->viewport()->mapToGlobal(QPoint(x, y)), text, m_editor);
}
