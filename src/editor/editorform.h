// TEditorForm, the window of one editor document: the editing control SynEditor and what the
// IDE adds around it. It keeps the document's flags in step with the control, makes its editor
// the command target when activated, asks to reload a file changed on disk, draws the
// debugger's view of the file (execution line, breakpoints, code lines) and the marked error
// line, toggles breakpoints from the gutter, shows variable values while paused and guards the
// text while the debugger runs. With the debugger slot empty it is a plain editor.
#pragma once

#include "syneditor.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QMenu;
class QTimer;
class TEditor;
class TEditorFactory;
class TEditorOptions;
class THighlighter;
class TEditorForm;
class TSynEditPHPBehaviour;
class TBracketMarks;

// Connects the control's painting and line notifications to its window and the debugger.
class TDebugSupportPlugin : public QObject {
    Q_OBJECT
public:
    TDebugSupportPlugin(TEditorForm *form, TSynEditor *editor);
    void AfterPaint();
    void LinesInserted(int firstLine, int count);
    void LinesDeleted(int firstLine, int count);

private:
    TEditorForm *m_form;
    bool m_paintQueued = false;
};

class TEditorForm : public QWidget {
    Q_OBJECT
public:
    // Parts of a status change of the control.
    enum TStatusChange { scAll = 1, scSelection = 2, scModified = 4 };

    explicit TEditorForm(TEditorFactory *factory, QWidget *parent);
    ~TEditorForm() override;

    TSynEditor *SynEditor;
    TSynEditPHPBehaviour *PHPBehaviour;
    TBracketMarks *BracketMarks;
    QMenu *pmnuEditor;
    QTimer *varInspectTimer;

    void SetEditor(const std::shared_ptr<TEditor> &editor) { m_editor = editor; }
    std::shared_ptr<TEditor> Editor() const { return m_editor.lock(); }

    // Window-side state.
    bool suppressReloadQuestion = false;
    bool searchFromCaret = false; // continue searches from the caret (set by the dialog)
    QString inspectedName;
    QLabel *inspectionHint() const { return m_hint; }

    void DoAssignInterfacePointer(bool active);
    QString GetVarAtRowCol(const QPoint &position) const; // (column, line), from 1
    // Brings glyphs and line colours of the text lines up to date.
    void PaintGutterGlyphs(int firstLine, int lastLine);
    // As PaintGutterGlyphs over the lines in view (and the marked line).
    void RefreshMarks();
    void SetHighlighter(THighlighter *highlighter);
    void ApplyOptions(const TEditorOptions &options);
    void CloseInspectionHint();
    THighlighter *Highlighter() const;

    // The pure rules behind the drawing: glyph index (-1 none) and line colour.
    static int GlyphForState(int lineState, bool modified);
    static TSynEditor::TLineColor LineColorFor(bool marked, bool debugger, int lineState,
                                               bool modified);

    // Handlers.
    void FormActivate();
    void FormShow();
    void SynEditorEnter();
    void SynEditorChange();
    void SynEditorStatusChange(int changes);
    void SynEditorGutterClick(int line);
    void SynEditorMouseMove(const QPoint &viewportPoint);
    void varInspectTimerTimer();
    void SynEditorKeyPress(const QString &text);
    void SynEditorKeyDown(QKeyEvent *event);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void BuildPopupMenu();

    QPointer<TEditorFactory> m_factory;
    std::weak_ptr<TEditor> m_editor;
    TEditor *m_rawEditor = nullptr; // for slot comparison while the document goes away
    TDebugSupportPlugin *m_plugin = nullptr;
    QLabel *m_hint = nullptr;
    QPoint m_lastMouse;
    QTimer *m_changeTimer = nullptr;
    QsciLexer *m_lexer = nullptr;
    QPointer<THighlighter> m_highlighter;
    bool m_inChange = false;

    friend class TEditorFactory;
    friend class TEditor;
    friend class TDebugSupportPlugin;
};
