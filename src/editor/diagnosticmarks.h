// The marks of live diagnostics in one editing control: a squiggle under the token a problem
// is about (errors red, warnings in a quieter dotted line), a gutter mark on its line, the
// message as a tool tip over either. Scintilla moves indicators and markers with the text, so
// marks follow inserted and removed lines until the next answer replaces them.
#pragma once

#include "driver/livecheck.h"

#include <QList>
#include <QObject>

class TSynEditor;

class TDiagnosticMarks : public QObject {
    Q_OBJECT
public:
    static constexpr int ErrorIndicator = 9;
    static constexpr int WarningIndicator = 10;
    static constexpr int ErrorMarker = 6;
    static constexpr int WarningMarker = 7;

    // The control's marks, made on first use (owned by the control).
    static TDiagnosticMarks *For(TSynEditor *editor);
    // An existing one, or null.
    static TDiagnosticMarks *Find(const TSynEditor *editor);

    // Replaces every mark with those of problems (lines and columns as in the text now).
    void SetProblems(const QList<TLiveProblem> &problems);
    void Clear() { SetProblems({}); }
    // The problems where their marks stand now, with the span each one marks.
    QList<TLiveProblem> Problems() const;
    // The messages of the problems on a 1-based line, errors first, one per line of text.
    QString MessagesAt(int line) const;
    // The message of the problem under a text position, or empty.
    QString MessageAtPosition(long position) const;
    bool HasIndicatorAt(long position, int indicator) const;

private:
    explicit TDiagnosticMarks(TSynEditor *editor);
    struct TMark {
        TLiveProblem problem;
        int handle = -1; // the gutter marker, which knows the line it moved to
        int span = 0;    // characters marked from the column
    };
    int CurrentLine(const TMark &m) const;
    void ShowTip(int position, int x, int y);

    TSynEditor *m_editor;
    QList<TMark> m_marks;
};
