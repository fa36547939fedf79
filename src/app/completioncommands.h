// PHP completion after "->", "::" and "new", the parameter hint after "(", Find Declaration
// and Topic Search's caption. The main window owns one and attaches every editor to it; the
// list is our completion window under the caret, the hint the editing control's call tip. It
// works on the application context: its tag stores, the project and the settings.
#pragma once

#include "common/editappintfs.h"
#include "tags/completionrules.h"
#include "tags/tagmanager.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QAction;
class QKeyEvent;
class QsciScintilla;
class TCompletionPopup;
class TAppContext;
class TDeclarationPopup;
class THoverTip;

class TCompletionCommands : public QObject {
    Q_OBJECT
public:
    explicit TCompletionCommands(TAppContext &context);
    ~TCompletionCommands() override;

    TTagManager &ExtensionTags();
    // The project's store while a project is open, otherwise the active editor's own.
    TTagManager *CurrentStore() const;

    // Attaches the completion list and the parameter hint to an editor's control.
    void Attach(QsciScintilla *control);

    // The handlers of the two completion components.
    void phpCompleteProposalExecute(bool &canExecute);
    void phpCompleteProposalOnKeyPress(QChar key);
    void phpCompleteProposalChange(int index);
    void phpCompleteProposalCancelled();
    void phpCompleteProposalAfterCodeCompletion();
    void paramCompletionExecute(bool &canExecute);
    void paramCompletionClose();
    // True when the key activated a list (and is eaten).
    bool CompletionKeyDownHandler(QsciScintilla *control, QKeyEvent *event);

    // Shows the list or the hint for the active editor when the handler allows it.
    // from: where the typed name begins when the user typed on after the operator.
    void ActivateProposal(long from = -1);
    void ActivateParamHint();

    bool findDeclarationUpdate(QAction *action);
    void findDeclarationExecute();
    // Hover: the lines shown for the name at a position of control, resolved as Find
    // Declaration resolves it (empty: nothing known), and showing them under the mouse or,
    // with position -1, at the caret. showHoverExecute is the keyboard's way.
    QStringList HoverAt(QsciScintilla *control, long position) const;
    bool ShowHover(QsciScintilla *control, long position, QPoint at = QPoint());
    void showHoverExecute();
    bool showHoverUpdate() const;
    static constexpr int HoverDelayMs = 600;
    bool topicSearchUpdate(QAction *action);

    // State, as the commands and the tests read it.
    QString completionClass;
    int completionSelection = -1;
    QString paramCompletionFunction;
    TCompletionList list;           // the items of the last list built
    QStringList hintLines;          // the lines of the last hint
    QStringList hoverLines;         // the lines of the last hover shown
    int hintParamIndex = 0;         // the emphasised parameter of the last hint
    // The symbol Find Declaration offers, and the declaration it jumps to next (-1: none).
    QString findDeclSymbol;
    int findDeclIndex = -1;
    // The list window (created with the first list), and the rows it shows now.
    TCompletionPopup *Popup() const { return m_popup; }
    // The hover's window (null until the first hover).
    THoverTip *HoverTip() const { return m_hoverTip; }
    bool ListActive() const;
    QStringList ListRows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowList(QsciScintilla *control, long start);
    void InsertChosen(int item);
    void CharAdded(QsciScintilla *control, int ch);
    static QString LineText(QsciScintilla *control, int line);
    static int CaretColumn(QsciScintilla *control);
    static int ColumnOf(QsciScintilla *control, long pos);
    static QString WordAtCaret(QsciScintilla *control);
    QsciScintilla *ActiveControl() const;
    // Find Declaration: the declarations the name at the caret means, the jump to one, the
    // list of several, and a declaration's source line.
    QList<TSourceTag> ResolveAtCaret() const;
    // The stores Find Declaration may open a file of: the project's and the vendor store.
    QList<TTagManager *> DeclarationStores() const;
    // Every store a list, a hint or a hover asks, in order.
    QList<const TTagManager *> LookupStores() const;
    // The declarations the name at a position means, from each store in turn.
    QList<TSourceTag> ResolveAt(QsciScintilla *control, long position,
                                const QList<TTagManager *> &stores) const;
    void JumpTo(const TSourceTag &tag);
    void ShowDeclarations();
    static QString SourceLine(const QString &fileName, int line);
    // A declaration's file as lists show it: relative to the project where it lies inside.
    QString ShownFileName(const TSourceTag &tag) const;

    TAppContext &m_ctx;
    QTimer m_proposalTimer, m_paramTimer;
    QPointer<QsciScintilla> m_timerTarget;
    long m_triggerPos = -1;  // the caret after the last trigger character
    long m_listStart = -1;   // where the list being decided opens
    TCompletionPopup *m_popup = nullptr;
    bool m_hintSeveral = false;
    // Where the last Find Declaration left the caret: while it stays there, the symbol and the
    // index survive, so that repeated use cycles through the declarations.
    QPointer<QsciScintilla> m_jumpControl;
    long m_jumpPosition = -1;
    // The declarations of the symbol found where the caret was (m_declPosition); empty until
    // the command first runs there.
    QList<TSourceTag> m_declarations;
    long m_declPosition = -1;
    TDeclarationPopup *m_declPopup = nullptr;
    THoverTip *m_hoverTip = nullptr;
};
