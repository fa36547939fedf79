// What the main window does with the notifications other parts send it.
#include "mainform.h"

#include "debugcommands.h"
#include "livechecks.h"
#include "tagnavigators.h"

#include "common/userdialogs.h"
#include "progresspanel.h"
#include "panelines.h"

#include <Qsci/qsciscintilla.h>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

// Routes each text notification to its handler by message code; codes not listed are ignored.
void TMainForm::DispatchText(const TTextMessage &m)
{
    switch (m.Msg) {
    case WM_EDITORCLOSE: WMEditorClose(m); break;
    case WM_EDITORSAVE: WMEditorSave(); break;
    case WM_PROGRESSSTART: WMProgressStart(m); break;
    case WM_PROGRESSSTEP: WMProgressStep(); break;
    case WM_PROGRESSSTOP: WMProgressStop(); break;
    case WM_BUILDMESSAGE: WMBuildMessage(m); break;
    case WM_BUILDCLEAR: outputAreaClear(); break;
    case WM_SAVETAGSOPEN: m_tagNavigators->saveTagsOpen(); break;
    case WM_OUTPUTMESSAGE: WMOutputMessage(m); break;
    case WM_STATUSMESSAGE: setStatusMessage(m.Text); break;
    default: break;
    }
}

// Only WM_FILELINEOPEN is handled; any other error-line message is dropped.
void TMainForm::DispatchErrorLine(const TErrorLineMessage &m)
{
    if (m.Msg == WM_FILELINEOPEN)
        WMFileLineOpen(m);
}

void TMainForm::WMEditorClose(const TTextMessage &)
{
    // Completion reaches editing controls through guarded pointers, so a closed editor is
    // already out of its reach; only the tags and the panes need refreshing.
    maintainTags();
    outputAreaClear();
}

void TMainForm::WMEditorSave()
{
    if (AppSlots::ActiveEditor && AppSlots::ActiveEditor->IsTaggable()) {
        maintainTags();
        showActiveEditorTags();
    }
    if (m_liveChecks && AppSlots::ActiveEditor)
        m_liveChecks->CheckFiles({AppSlots::ActiveEditor->GetFilePath()});
    ensureDebugSession();
}

// Restarts the progress bounce at position zero moving forward. During a debug session the status
// text and the Go and Abort buttons are left alone.
void TMainForm::WMProgressStart(const TTextMessage &m)
{
    progressPosition = 0;
    progressForward = true;
    busy = true;
    if (!DebugSessionActive()) {
        statusPanels[4]->setText(m.Text);
        bProjGo->setEnabled(false);
        abortButton->setEnabled(true);
        runToolbar->repaint();
    }
    progressPanel->SetPosition(progressPosition, true);
    statusBar()->repaint();
}

// A step that arrives when no progress is running is ignored. Advance bounces the position within
// the panel's width.
void TMainForm::WMProgressStep()
{
    if (!busy)
        return;
    TProgressPanel::Advance(progressPosition, progressForward, progressPanel->width());
    progressPanel->SetPosition(progressPosition, true);
    buildMemoJustAutoScroll();
    // No idle time comes while a debugger wait runs the event loop.
    if (m_debug && DebugSessionActive())
        m_debug->UpdateRunActions();
    statusBar()->repaint();
}

// Closing is deferred to the event loop so it happens after this notification has been handled.
void TMainForm::WMProgressStop()
{
    busy = false;
    progressForward = true;
    if (!DebugSessionActive()) {
        statusPanels[4]->clear();
        bProjGo->setEnabled(true);
        abortButton->setEnabled(false);
    }
    progressPanel->SetPosition(progressPosition, false);
    statusBar()->repaint();
    if (m_closeWhenIdle)
        QTimer::singleShot(0, this, &QWidget::close);
}

// Each message adds one line and brings the Build pane to the front.
void TMainForm::WMBuildMessage(const TTextMessage &m)
{
    m_buildLines->AppendLines({m.Text});
    outputPage->setCurrentWidget(buildMemo);
}

void TMainForm::WMOutputMessage(const TTextMessage &m)
{
    m_outputLines->AppendLines({m.Text});
    outputPage->setCurrentWidget(outputMemo);
}

// A message carrying text marks its line as well as moving to it; one with no text only moves the
// caret.
void TMainForm::WMFileLineOpen(const TErrorLineMessage &m)
{
    m_ctx.RecordJump();
    IEditorPtr editor = openOrActivateFile(m.FileName);
    if (!editor)
        return;
    if (!m.Text.isEmpty())
        editor->GotoAndMarkLine(m.Line);
    else
        editor->GotoLine(m.Line);
    editor->Activate();
}
