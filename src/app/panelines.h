// Binds the process runner's line sinks to the Build and Output panes: each batch of lines is
// appended in one edit, so a chatty tool does not make the window crawl.
#pragma once

#include "driver/processrunner.h"

class QsciScintilla;

class TPaneLines : public ILineSink {
public:
    explicit TPaneLines(QsciScintilla *memo) : m_memo(memo) {}
    void AppendLines(const QStringList &lines) override;
    // Lines of the pane, without line ends.
    QStringList Lines() const;
    void Clear();

private:
    QsciScintilla *m_memo;
};
