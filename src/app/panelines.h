// Binds the process runner's line sinks to the Build and Output panes: each batch of lines is
// appended in one edit, so a chatty tool does not make the window crawl. Also sets the two
// panes up as the output area shows them.
#pragma once

#include "driver/processrunner.h"

class QsciScintilla;

// The Build pane: read-only, no caret, word wrap, no gutter, no undo, a vertical scroll bar
// only, and no Ctrl+Ins (the Ctrl key alone copies there). Its font is its lexer's.
void SetUpBuildPane(QsciScintilla *memo);
// The Output pane: editable, no gutter, a 10-point fixed-pitch font.
void SetUpOutputPane(QsciScintilla *memo);

class TPaneLines : public ILineSink {
public:
    explicit TPaneLines(QsciScintilla *memo) : m_memo(memo) {}
    void AppendLines(const QStringList &lines) override;
    // Lines of the pane, without line ends.
    QStringList Lines() const;
    void Clear();
    bool IsEmpty() const;

private:
    // Runs an edit on the pane even while it is read-only: a read-only document refuses
    // programmatic changes too.
    template <typename F>
    void Edit(F &&edit);
    // False for the Build pane, whose control reports no changes (SetUpBuildPane).
    bool AnnouncedByControl() const;

    QsciScintilla *m_memo;
};
