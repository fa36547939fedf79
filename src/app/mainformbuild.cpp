// The output area of the main window: the Build and Output panes, the HTML page and the jump
// to an error, as the build commands and the compiler driver fill them.
#include "mainform.h"
#include "problemspane.h"

#include "projectsearchcommands.h"

#include "argform.h"
#include "buildlexer.h"
#include "buildresults.h"
#include "common/fileio.h"
#include "common/userdialogs.h"
#include "driver/fesystem.h"
#include "panelines.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

QString TMainForm::getWebArgs() const
{
    return m_argForm->getWebArgs();
}

// Asking to save may switch pages; the page the user was on comes back afterwards.
void TMainForm::AskSaveAndKeepPage()
{
    QWidget *page = editorPage->currentWidget();
    if (AppSlots::EditorFactory)
        AppSlots::EditorFactory->SaveAll(true);
    if (page && editorPage->indexOf(page) >= 0)
        editorPage->setCurrentWidget(page);
}

void TMainForm::ShowBuildPage()
{
    outputPage->setCurrentWidget(buildMemo);
}

void TMainForm::ShowOutputPage()
{
    outputPage->setCurrentWidget(outputMemo);
}

bool TMainForm::OutputEmpty() const
{
    return m_outputLines->IsEmpty();
}

QStringList TMainForm::BuildLines() const
{
    return m_buildLines->Lines();
}

void TMainForm::AppendBuildLines(const QStringList &lines)
{
    m_buildLines->AppendLines(lines);
}

void TMainForm::abortButtonClick()
{
    AbortRunningProcess();
    if (m_projectSearch)
        m_projectSearch->Cancel();
    bProjGo->setEnabled(true);
}

void TMainForm::outputAreaClear()
{
    if (!openingSelection) {
        m_buildLines->Clear();
        m_outputLines->Clear();
        WebBrowser->setSource(QUrl());
        WebBrowser->clear();
    }
    highlightedBuildLine = -1;
    m_buildLexer->SetHighlightedLine(-1);
}

void TMainForm::buildMemoJustAutoScroll()
{
    for (QsciScintilla *memo : {buildMemo, outputMemo}) {
        const int last = qMax(0, memo->lines() - 1);
        memo->setCursorPosition(last, 0);
        memo->ensureLineVisible(last);
    }
}

void TMainForm::outputMemoAutoScroll()
{
    const int last = qMax(0, outputMemo->lines() - 1);
    outputMemo->setCursorPosition(last, 0);
    outputMemo->ensureLineVisible(last);
}

void TMainForm::buildMemoAutoScrollToError()
{
    if (jumpToFirstError() || m_outputLines->IsEmpty())
        return;
    const bool html = m_ctx.project->isOpen && m_ctx.project->projectType == ptCGI;
    showOutputPage(html ? static_cast<QWidget *>(WebBrowser) : outputMemo);
}

bool TMainForm::jumpToFirstError()
{
    const QStringList lines = m_buildLines->Lines();
    // The first recognised error line of the pane.
    int errorLine = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty() && MatchErrorLine(lines.at(i)).matched) {
            errorLine = i + 1;
            break;
        }
    }
    TErrorTable table;
    ParseErrorLines(lines, table);
    const bool found = table.Count() > 0;
    if (found) {
        const QString file = table.Keys().constFirst();
        const int line = table.Value(file)->Line;
        outputPage->setCurrentWidget(buildMemo);
        highlightedBuildLine = errorLine;
        m_buildLexer->SetHighlightedLine(errorLine);
        // Centre the error line: overshoot by half a page, then come back to it.
        const int half = int(buildMemo->SendScintilla(QsciScintilla::SCI_LINESONSCREEN)) / 2;
        int caretLine = 0, caretIndex = 0;
        buildMemo->getCursorPosition(&caretLine, &caretIndex);
        const int target = errorLine - 1;
        const int overshoot = caretLine > target ? target - half : target + half;
        buildMemo->setCursorPosition(qBound(0, overshoot, qMax(0, buildMemo->lines() - 1)), 0);
        buildMemo->ensureLineVisible(qBound(0, overshoot, qMax(0, buildMemo->lines() - 1)));
        buildMemo->setCursorPosition(target, 0);
        buildMemo->ensureLineVisible(target);
        m_ctx.RecordJump();
        if (IEditorPtr editor = openOrActivateFile(file)) {
            editor->GotoAndMarkLine(line);
            editor->Activate();
        }
    }
    buildMemoJustAutoScroll();
    return found;
}

void TMainForm::buildMemoDblClick(int position)
{
    // The user is reading the Build pane: a line that is no error must not send them to the
    // Output page.
    jumpToFirstError();
    // The word under the click: a run of non-blank characters.
    int line = 0, index = 0;
    buildMemo->lineIndexFromPosition(position, &line, &index);
    const QString text = buildMemo->text(line);
    qsizetype from = qMin<qsizetype>(index, text.size());
    qsizetype to = from;
    while (from > 0 && !text.at(from - 1).isSpace())
        --from;
    while (to < text.size() && !text.at(to).isSpace())
        ++to;
    const QString word = text.mid(from, to - from).trimmed();
    if (word.isEmpty() || !QFileInfo(word).isFile())
        return;
    // The echoed command line names the compiler itself: a program must never become an
    // editable tab that one keystroke and a save would overwrite.
    const QString why = WhyNotEditableText(word, m_ctx.config->editableExtensions);
    if (!why.isEmpty()) {
        setStatusMessage(why);
        return;
    }
    if (IEditorPtr e = openOrActivateFile(word))
        e->Activate();
}

void TMainForm::showOutputPage(QWidget *page)
{
    // A page already in front sends no change, and the HTML page was emptied by the clearing.
    if (outputPage->currentWidget() == page)
        outputPageChange(outputPage->indexOf(page));
    else
        outputPage->setCurrentWidget(page);
}

void TMainForm::outputPageChange(int index)
{
    // A pane scrolled to its end while hidden was scrolled at the size it had then: it comes
    // to the front at its end, unless the user has moved its caret off the last line since.
    if (auto *memo = qobject_cast<QsciScintilla *>(outputPage->widget(index))) {
        int line = 0, column = 0;
        memo->getCursorPosition(&line, &column);
        if (line == memo->lines() - 1)
            memo->ensureLineVisible(line);
        return;
    }
    if (outputPage->widget(index) != WebBrowser || m_outputLines->IsEmpty())
        return;
    if (!htmlOutputFile.isEmpty() && QFileInfo::exists(htmlOutputFile))
        QFile::remove(htmlOutputFile);
    QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/qvoutput-XXXXXX.html"));
    temp.setAutoRemove(false);
    if (!temp.open())
        return;
    temp.write(outputMemo->text().toUtf8());
    temp.close();
    htmlOutputFile = temp.fileName();
    WebBrowser->setSource(QUrl::fromLocalFile(htmlOutputFile));
}

void TMainForm::saveOutputClick()
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Save As");
    request.filter = QStringLiteral("Text files (*.txt)");
    request.defaultExt = QStringLiteral("txt");
    const QString file = UserDialogs().SaveFileName(request);
    if (file.isEmpty())
        return;
    const QsciScintilla *memo = outputPage->currentWidget() == buildMemo ? buildMemo : outputMemo;
    try {
        FileIO::WriteFileAtomic(file, memo->text().toUtf8());
    } catch (const EFileError &e) {
        ShowError(e.message());
    }
}
