// Completion, parameter hints and Find Declaration on the editing control's lists.
#include "completioncommands.h"

#include "appcontext.h"
#include "appinfo.h"
#include "apptagging.h"
#include "completionpopup.h"
#include "declarationpopup.h"
#include "hovertip.h"
#include "editor/commandsmodule.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "tags/declarationrules.h"
#include "tags/hovertext.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPalette>


namespace {

// The image of an item: method, property or class.
int ImageOf(const TPropPair &item)
{
    // A display text carrying the BoldOn marker takes image 4; otherwise an insert text ending in
    // a space takes 2 and any other takes 6.
    if (item.display.contains(QLatin1String(BoldOn)))
        return 4;
    return item.insert.endsWith(QLatin1Char(' ')) ? 2 : 6;
}

// The lines 1..last (1-based) without their line ends, read in one piece: what the class
// inference reads lies before the caret, and one read costs far less than a call per line.
QStringList LinesUpTo(QsciScintilla *control, int last)
{
    using Sci = QsciScintillaBase;
    // The range ends where line last (made 0-based) ends; the buffer has one extra byte for the
    // terminator that GETTEXTRANGE writes, and truncate drops it again.
    const long end = control->SendScintilla(Sci::SCI_GETLINEENDPOSITION, long(last - 1));
    QByteArray bytes(end + 1, '\0');
    control->SendScintilla(Sci::SCI_GETTEXTRANGE, 0L, end, bytes.data());
    bytes.truncate(end);
    // The bytes are decoded as UTF-8 or Latin-1, following the control's mode.
    const QString text = control->isUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    QStringList lines;
    lines.reserve(last);
    qsizetype start = 0;
    // Each of \n, \r and \r\n ends one line: "a\r\nb\nc" gives "a", "b" and "c". The text after
    // the last break is always appended, which supplies the last line, read without its line end.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
}

} // namespace

TCompletionCommands::TCompletionCommands(TAppContext &context)
    : QObject(context.window), m_ctx(context)
{
    // Both timers are single-shot, and restarting one during its delay pushes the round back
    // rather than queueing another.
    m_proposalTimer.setSingleShot(true);
    m_paramTimer.setSingleShot(true);
    connect(&m_proposalTimer, &QTimer::timeout, this, [this] {
        // A round runs only while the control that armed it is still the active one, so switching
        // editors during the delay drops it.
        if (m_timerTarget && m_timerTarget == ActiveControl())
            ActivateProposal(m_triggerPos);
    });
    connect(&m_paramTimer, &QTimer::timeout, this, [this] {
        if (m_timerTarget && m_timerTarget == ActiveControl())
            ActivateParamHint();
    });
}

TCompletionCommands::~TCompletionCommands()
{
    // Without a window to own it (a bare context), the list window is ours.
    if (m_popup && !m_ctx.window)
        delete m_popup;
}

TTagManager &TCompletionCommands::ExtensionTags()
{
    return m_ctx.extensionTags;
}

TTagManager *TCompletionCommands::CurrentStore() const
{
    TProjectProp *project = m_ctx.project;
    // An open project's store is used; without one, the active editor's own tags, or null when
    // there is no editor.
    if (project && project->isOpen)
        return TAppTagging::ProjectStore(project);
    return AppSlots::ActiveEditor ? AppSlots::ActiveEditor->GetOwnTags() : nullptr;
}

QsciScintilla *TCompletionCommands::ActiveControl() const
{
    return AppSlots::ActiveEditor ? AppSlots::ActiveEditor->GetEditControl() : nullptr;
}

void TCompletionCommands::Attach(QsciScintilla *control)
{
    if (!control)
        return;
    // The filter lets eventFilter take the backtick and the Ctrl+Space shortcuts before the
    // control sees them.
    control->installEventFilter(this);
    control->SendScintilla(QsciScintillaBase::SCI_SETMOUSEDWELLTIME, long(HoverDelayMs));
    connect(control, &QsciScintillaBase::SCN_DWELLSTART, this, [this, control](int pos, int x,
                                                                                int y) {
        // A negative position means the mouse rests on no character.
        if (pos < 0)
            return;
        // Below the line the mouse rests on: a window under the pointer takes it from the
        // editor, whose leave event would close the window at once.
        const long line = control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
        // The tip goes 4 pixels under whichever is lower, the mouse or the bottom of the hovered
        // line (its top plus the line height).
        const int top = int(control->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION,
                                                   0L, long(pos)));
        const int height = int(control->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line));
        ShowHover(control, pos,
                  control->viewport()->mapToGlobal(QPoint(x, qMax(y, top + height) + 4)));
    });
    connect(control, &QsciScintillaBase::SCN_DWELLEND, this, [this] {
        if (m_hoverTip)
            m_hoverTip->hide();
    });
    // The call tip's background follows the palette's tooltip colour.
    control->SendScintilla(QsciScintillaBase::SCI_CALLTIPSETBACK,
                           control->palette().color(QPalette::ToolTipBase));
    connect(control, &QsciScintilla::SCN_CHARADDED, this,
            [this, control](int ch) { CharAdded(control, ch); });
    connect(control, &QsciScintillaBase::SCN_UPDATEUI, this, [this, control](int) {
        // When the call tip has closed by itself, the hinted function is forgotten, so the next
        // hint tags the line again.
        if (!paramCompletionFunction.isEmpty() && control == ActiveControl()
            && !control->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE))
            paramCompletionClose();
    });
}

void TCompletionCommands::CharAdded(QsciScintilla *control, int ch)
{
    // The delay as the options say now; 0 runs the round as soon as the key is handled.
    const int delay = m_ctx.config ? m_ctx.config->editorOptions.CompletionDelay
                                       : TEditorOptions::DefaultCompletionDelay;
    // '>', ':' and a space arm the member list; the caret position is recorded so ActivateProposal
    // can check what was typed during the delay.
    if (ch == '>' || ch == ':' || ch == ' ') {
        m_timerTarget = control;
        m_triggerPos = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        m_proposalTimer.start(delay);
    } else if (ch == '(') {
        m_timerTarget = control;
        m_paramTimer.start(delay);
    } else if (control->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE)) {
        // The hint follows the caret: a new parameter is emphasised, a closed call ends it.
        ActivateParamHint();
    }
}

QString TCompletionCommands::LineText(QsciScintilla *control, int line)
{
    QString text = control->text(line);
    // control->text includes the line end, which is stripped here.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

int TCompletionCommands::CaretColumn(QsciScintilla *control)
{
    return ColumnOf(control, control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
}

int TCompletionCommands::ColumnOf(QsciScintilla *control, long pos)
{
    // Scintilla positions count bytes; the column counts characters, found by decoding the line's
    // bytes up to the position. With "é=" and the position two bytes into the line, the column is
    // 1.
    const long line = control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
    const long start = control->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const QByteArray bytes = control->text(int(line)).toUtf8();
    return int(QString::fromUtf8(bytes.left(int(pos - start))).size());
}

QString TCompletionCommands::WordAtCaret(QsciScintilla *control)
{
    const long pos = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // Only word characters are taken, so the result is empty unless the caret touches a word.
    const long start = control->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, pos, 1L);
    const long end = control->SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, pos, 1L);
    if (end <= start)
        return QString();
    // The extra byte holds the terminator, at which fromUtf8 stops.
    QByteArray bytes(int(end - start) + 1, '\0');
    control->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, start, end, bytes.data());
    return QString::fromUtf8(bytes.constData());
}

void TCompletionCommands::phpCompleteProposalExecute(bool &canExecute)
{
    // canExecute stays false on every early return, which tells ActivateProposal not to show the
    // list.
    canExecute = false;
    const IEditorPtr editor = AppSlots::ActiveEditor;
    QsciScintilla *control = editor ? editor->GetEditControl() : nullptr;
    if (!control)
        return;
    const QPoint caret = editor->GetCaretPos();
    const QString line = LineText(control, caret.y() - 1);
    // The list may open for the operator after the user typed on: the decision is taken
    // where the operator ends.
    const int column = m_listStart >= 0 ? ColumnOf(control, m_listStart) : CaretColumn(control);
    // The decision covers whether a list is due at all and which operator and object text precede
    // the column.
    const TProposalContext context = DecideProposal(line, column);
    if (!context.show)
        return;
    canExecute = true;
    // The editor tags its text at the caret's line before the stores are searched.
    editor->TagText(caret.y(), false);
    TTagManager *store = CurrentStore();
    TSourceTag enclosing;
    // An untitled editor has no path, so enclosing keeps its default kind and counts as neither a
    // method nor a function.
    if (store && !editor->IsUntitled())
        store->FindEnclosing(editor->GetFilePath(), caret.y(), enclosing);
    list.Clear();
    const bool inMethod = enclosing.Kind == tagMethod;
    // "->" on $this inside a method does not count as object access for the tip below.
    const bool inObject = context.op == QLatin1String("->")
                          && !(inMethod && context.objectText == QLatin1String("this"));
    if (inObject && enclosing.Kind != tagFunction && !inMethod)
        m_ctx.MaybeShowTip(QLatin1String(Tips::ClassPropose));
    const QList<const TTagManager *> stores = LookupStores();
    // A class chosen with the backtick overrides the inference, but only after "->"; the title
    // goes to the status bar in ShowList.
    if (!completionClass.isEmpty() && context.op == QLatin1String("->")) {
        // The class the user picked with the backtick.
        list.title = completionClass;
        for (const TTagManager *s : stores)
            s->FillClassMembers(completionClass, list);
        return;
    }
    // The class as PHP resolves it there (or the variable's class the code declares), and
    // only the members that place may use.
    list = MemberListAt(LinesUpTo(control, caret.y()), caret.y(), column, enclosing, stores);
}

void TCompletionCommands::ActivateProposal(long from)
{
    QsciScintilla *control = ActiveControl();
    if (!control || control->isReadOnly())
        return;
    // The pending timer is stopped, so a shortcut and a timer cannot both open the list for one
    // trigger.
    m_proposalTimer.stop();
    const long pos = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // A from of -1 (the shortcut or the backtick) skips this check.
    if (from >= 0 && from != pos) {
        // Typed on since the operator: only a name begun right after it keeps the list.
        const long line = control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
        // A caret that moved back before the operator or onto another line drops the round.
        if (from > pos
            || control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, from) != line)
            return;
        // For example, with the operator ending at 10 and the caret at 13 after typing "abc", all
        // three characters are name characters, so the list opens starting at 10 and a chosen item
        // replaces "abc".
        QByteArray typed(int(pos - from) + 1, '\0');
        control->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, pos, typed.data());
        for (QChar c : QString::fromUtf8(typed.constData()))
            if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() >= 0x80))
                return;
    }
    // m_listStart lets phpCompleteProposalExecute decide at the operator's column; resetting it to
    // -1 afterwards makes later direct calls use the caret.
    m_listStart = from >= 0 ? from : pos;
    bool canExecute = false;
    phpCompleteProposalExecute(canExecute);
    const long start = m_listStart;
    m_listStart = -1;
    if (canExecute)
        ShowList(control, start);
}

void TCompletionCommands::ShowList(QsciScintilla *control, long start)
{
    // With no selection recorded, the backtick falls back to the popup's current item.
    completionSelection = -1;
    if (!list.title.isEmpty())
        m_ctx.SetStatusMessage(list.title);
    if (!m_popup) {
        // The popup is made once, with the window as its parent; the destructor deletes it only
        // when there is no window.
        m_popup = new TCompletionPopup(m_ctx.commands ? m_ctx.commands->TagImages()
                                                      : QList<QIcon>(),
                                       m_ctx.window);
        connect(m_popup, &TCompletionPopup::selectionChanged, this,
                [this](int item) { phpCompleteProposalChange(item); });
        connect(m_popup, &TCompletionPopup::cancelled, this,
                [this] { phpCompleteProposalCancelled(); });
        connect(m_popup, &TCompletionPopup::chosen, this, [this](int item) { InsertChosen(item); });
    }
    if (list.items.isEmpty()) {
        // A list that never opened sends no cancel, so its class is dropped here.
        m_popup->Cancel();
        completionClass.clear();
        return;
    }
    // One image per item, in the items' order.
    QList<int> images;
    for (const TPropPair &item : list.items)
        images << ImageOf(item);
    m_popup->Open(control, list, images, start);
}

bool TCompletionCommands::ListActive() const
{
    return m_popup && m_popup->IsActive();
}

QStringList TCompletionCommands::ListRows() const
{
    return m_popup ? m_popup->VisibleTexts() : QStringList();
}

void TCompletionCommands::InsertChosen(int item)
{
    QsciScintilla *control = m_popup ? m_popup->Control() : nullptr;
    if (item < 0 || item >= list.items.size())
        return;
    if (!control)
        control = ActiveControl();
    if (!control)
        return;
    // The chosen text replaces what was typed since the list opened.
    const long pos = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // qMin keeps the selection valid when the caret moved before the list's start: the selection
    // is then empty and the text goes in at the caret.
    const long start = qMin(m_popup->StartPosition(), pos);
    control->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, pos);
    control->SendScintilla(QsciScintillaBase::SCI_REPLACESEL,
                           list.items[item].insert.toUtf8().constData());
    // The class is cleared and a parameter hint is tried at the new caret.
    phpCompleteProposalAfterCodeCompletion();
}

void TCompletionCommands::phpCompleteProposalOnKeyPress(QChar key)
{
    QsciScintilla *control = ActiveControl();
    if (!control)
        return;
    // Any key other than the backtick is typed into the control as it is.
    if (key != QLatin1Char('`')) {
        control->SendScintilla(QsciScintillaBase::SCI_REPLACESEL,
                               QString(key).toUtf8().constData());
        return;
    }
    // The backtick limits the list to the class of the selected row.
    const int row = completionSelection >= 0 ? completionSelection
                                             : (m_popup ? m_popup->CurrentItem() : -1);
    if (row < 0 || row >= list.items.size())
        return;
    // The class is the display text before "::", or all of it when there is none: "Foo::bar()"
    // gives "Foo".
    const QString display = TCompletionPopup::PlainText(list.items[row].display);
    const int sep = display.indexOf(QLatin1String("::"));
    const QString cls = (sep >= 0 ? display.left(sep) : display).trimmed();
    if (cls.isEmpty())
        return;
    if (m_popup)
        m_popup->Cancel(); // clears the completion class
    // Cancel clears completionClass, so the class must be set after it.
    completionClass = cls;
    // The list reopens, now through the class branch of phpCompleteProposalExecute.
    ActivateProposal();
}

void TCompletionCommands::phpCompleteProposalChange(int index)
{
    completionSelection = index;
}

void TCompletionCommands::phpCompleteProposalCancelled()
{
    completionClass.clear();
}

void TCompletionCommands::phpCompleteProposalAfterCodeCompletion()
{
    completionClass.clear();
    if (AppSlots::ActiveEditor)
        ActivateParamHint();
}

void TCompletionCommands::paramCompletionExecute(bool &canExecute)
{
    canExecute = false;
    // hintLines is emptied first, so a walk that finds no call leaves nothing to show.
    hintLines.clear();
    const IEditorPtr editor = AppSlots::ActiveEditor;
    QsciScintilla *control = editor ? editor->GetEditControl() : nullptr;
    if (!control)
        return;
    const QPoint caret = editor->GetCaretPos();
    const QString line = LineText(control, caret.y() - 1);
    QStringList lines;
    TSourceTag enclosing;
    QList<TSourceTag> tags;
    // The callback accepts a candidate call name when the stores know a target for it; the lines
    // before the caret and the enclosing tag are fetched once, on the first candidate.
    const TParamWalk walk = WalkToCall(line, CaretColumn(control), [&](const QString &word,
                                                                        int start) {
        // Tagging is skipped when the name is the function already hinted, so keys typed within
        // one call do not tag again.
        if (word != paramCompletionFunction)
            editor->TagText(caret.y(), false);
        TTagManager *store = CurrentStore();
        if (lines.isEmpty()) {
            lines = LinesUpTo(control, caret.y());
            if (store && !editor->IsUntitled())
                store->FindEnclosing(editor->GetFilePath(), caret.y(), enclosing);
        }
        const QList<const TTagManager *> stores = LookupStores();
        // What is called decides what is shown: functions, the object's methods, or the
        // constructor of the class after new.
        tags = CallTargets(stores, line, start, lines, caret.y(), enclosing);
        if (tags.isEmpty())
            return false;
        paramCompletionFunction = word;
        return true;
    });
    if (!walk.found)
        return;
    hintParamIndex = walk.paramIndex;
    // ActivateParamHint reads this to undo the extra parameter index that several candidates add.
    m_hintSeveral = tags.size() > 1;
    hintLines = ParamHintLines(tags, hintParamIndex);
    canExecute = !hintLines.isEmpty();
}

void TCompletionCommands::ActivateParamHint()
{
    QsciScintilla *control = ActiveControl();
    if (!control)
        return;
    bool canExecute = false;
    paramCompletionExecute(canExecute);
    if (!canExecute) {
        control->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
        return;
    }
    const QString text = hintLines.join(QLatin1Char('\n'));
    const long pos = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    control->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW, pos, text.toUtf8().constData());
    // The parameter at the caret is emphasised (the index the walk counted, before the extra
    // one several candidates add).
    const int index = m_hintSeveral ? hintParamIndex - 1 : hintParamIndex;
    // The span is found in characters, but the call tip's highlight counts bytes, so both ends are
    // converted to UTF-8 lengths; a leading "é" is one character but two bytes.
    const QPair<int, int> span = ParamSpan(hintLines.first(), index);
    // A zero-length span means there is no parameter to emphasise.
    if (span.second > 0) {
        const QByteArray head = hintLines.first().left(span.first).toUtf8();
        const QByteArray part = hintLines.first().mid(span.first, span.second).toUtf8();
        control->SendScintilla(QsciScintillaBase::SCI_CALLTIPSETHLT, long(head.size()),
                               long(head.size() + part.size()));
    }
}

void TCompletionCommands::paramCompletionClose()
{
    paramCompletionFunction.clear();
}

bool TCompletionCommands::CompletionKeyDownHandler(QsciScintilla *control, QKeyEvent *event)
{
    // Only Space matters here, and never in a read-only control.
    if (control->isReadOnly() || event->key() != Qt::Key_Space)
        return false;
    // Other modifiers are masked out: Ctrl+Alt+Space opens the list and Ctrl+Space the hint, while
    // adding Shift or Meta matches neither.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier
                              | Qt::MetaModifier);
    if (mods == (Qt::ControlModifier | Qt::AltModifier)) {
        ActivateProposal();
        return true;
    }
    if (mods == Qt::ControlModifier) {
        ActivateParamHint();
        return true;
    }
    return false;
}

bool TCompletionCommands::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QsciScintilla *>(watched);
    if (control && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The backtick is taken only while the list is open over this control; otherwise it is
        // typed as usual.
        if (ListActive() && m_popup->Control() == control && key->text() == QLatin1String("`")) {
            phpCompleteProposalOnKeyPress(QLatin1Char('`'));
            return true;
        }
        if (CompletionKeyDownHandler(control, key))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool TCompletionCommands::findDeclarationUpdate(QAction *action)
{
    // References to the members, so the assignments below update them.
    QString &symbol = findDeclSymbol;
    int &index = findDeclIndex;
    // Before the first jump to a symbol found, the caption still offers "Find".
    if (action)
        action->setText(index == -1  ? QStringLiteral("no symbol")
                        : index == 0 ? QStringLiteral("Find '%1' ...").arg(symbol)
                                     : QStringLiteral("Find Next '%1' ...").arg(symbol));
    QsciScintilla *control = ActiveControl();
    if (!control || !m_ctx.config || !m_ctx.config->tagsEnabled)
        return false;
    const QString word = WordAtCaret(control);
    const long pos = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const bool stillAtJump = m_jumpControl == control && m_jumpPosition == pos;
    // No word, a caret still at the last jump target, or the same symbol already found at the same
    // position keeps the state, so repeated Find commands go on through the cached declarations.
    if (word.isEmpty() || stillAtJump
        || (word == symbol && index != -1 && m_declPosition == pos))
        return index != -1;
    // A new site starts over: the cached declarations are dropped, and index stays -1 unless a
    // store knows the symbol.
    m_jumpControl = nullptr;
    m_declarations.clear();
    m_declPosition = pos;
    symbol = word;
    index = -1;
    // The project's declarations and those of the packages it depends on.
    for (TTagManager *store : DeclarationStores()) {
        TTagResults found;
        // The first store that knows the symbol ends the search; the declarations themselves are
        // resolved later, in findDeclarationExecute.
        if (store->Find(symbol, {tagAny}, found) && !found.isEmpty()) {
            index = 0;
            if (action)
                action->setText(QStringLiteral("Find '%1' ...").arg(symbol));
            return true;
        }
    }
    TTagResults ext;
    // A built-in name only changes the caption; the command stays unavailable.
    if (m_ctx.extensionTags.Find(symbol, {tagAny}, ext)) {
        if (action)
            action->setText(symbol + QStringLiteral(" is a built in"));
    } else if (action) {
        action->setText(QStringLiteral("Symbol '%1' not in project").arg(symbol));
    }
    return false;
}

QList<TSourceTag> TCompletionCommands::ResolveAtCaret() const
{
    const IEditorPtr editor = AppSlots::ActiveEditor;
    QsciScintilla *control = editor ? editor->GetEditControl() : nullptr;
    const QList<TTagManager *> stores = DeclarationStores();
    if (!control || stores.isEmpty())
        return {};
    return ResolveAt(control, control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
                     stores);
}

QList<TTagManager *> TCompletionCommands::DeclarationStores() const
{
    // Find Declaration opens files: the extension tags have none.
    QList<TTagManager *> stores;
    // Without an open project no stores are returned, so ResolveAtCaret yields nothing.
    if (!m_ctx.ProjectOpen())
        return stores;
    for (TTagManager *store : m_ctx.TagStores())
        if (store != &m_ctx.extensionTags)
            stores << store;
    return stores;
}

QList<const TTagManager *> TCompletionCommands::LookupStores() const
{
    QList<const TTagManager *> stores;
    for (TTagManager *store : m_ctx.TagStores())
        stores << store;
    return stores;
}

QList<TSourceTag> TCompletionCommands::ResolveAt(QsciScintilla *control, long position,
                                                 const QList<TTagManager *> &stores) const
{
    QList<TSourceTag> out;
    // The editor of the control: the mouse may rest on one that is not the active editor.
    IEditorPtr editor = AppSlots::ActiveEditor;
    // Every editor is searched for the one that owns the control.
    if (AppSlots::EditorFactory && (!editor || editor->GetEditControl() != control))
        for (int i = 0; i < AppSlots::EditorFactory->GetEditorCount(); ++i)
            if (const IEditorPtr e = AppSlots::EditorFactory->GetEditor(i);
                e && e->GetEditControl() == control)
                editor = e;
    if (!control || !editor || editor->GetEditControl() != control || stores.isEmpty())
        return out;
    const int lineNo =
        int(control->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position)) + 1;
    const QStringList lines = LinesUpTo(control, lineNo);
    // lines.value gives an empty line when lineNo lies past what was read.
    const TDeclarationSite site = DeclarationSiteAt(lines.value(lineNo - 1),
                                                    ColumnOf(control, position));
    if (site.start < 0)
        return out;
    QList<const TTagManager *> all;
    for (TTagManager *store : stores)
        all << store;
    // The extension tags always join the lookup set, even when they are not searched for
    // declarations.
    if (!all.contains(&m_ctx.extensionTags))
        all << &m_ctx.extensionTags;
    TSourceTag enclosing;
    // Only the first store is asked for the enclosing tag.
    if (!editor->IsUntitled())
        stores.first()->FindEnclosing(editor->GetFilePath(), lineNo, enclosing);
    // What a store resolves as PHP would wins over the names other stores merely share.
    QList<TSourceTag> guessed;
    for (TTagManager *store : stores) {
        bool resolved = false;
        const TTagResults found =
            ResolveDeclarations(*store, site, lines, lineNo, enclosing, all, &resolved);
        // Each store reports whether it resolved the name; its tags go to out or to guessed
        // accordingly.
        for (int p : found)
            (resolved ? out : guessed) << store->Tags(p);
    }
    // Guessed tags are returned only when no store resolved the name.
    return out.isEmpty() ? guessed : out;
}

void TCompletionCommands::JumpTo(const TSourceTag &tag)
{
    m_ctx.RecordJump();
    if (IEditorPtr editor = m_ctx.OpenOrActivateFile(tag.FileName)) {
        editor->GotoLine(tag.Line);
        if (QsciScintilla *control = editor->GetEditControl()) {
            // The caret position after the jump is remembered; findDeclarationUpdate treats a
            // caret still there as the same site, so the next Find goes on to the next
            // declaration.
            m_jumpControl = control;
            m_jumpPosition = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        }
    }
}

void TCompletionCommands::findDeclarationExecute()
{
    int &index = findDeclIndex;
    TProjectProp *projectProp = m_ctx.project;
    // A negative index means findDeclarationUpdate found no symbol.
    if (!AppSlots::ActiveEditor || !projectProp || !projectProp->isOpen
        || !TAppTagging::ProjectStore(projectProp) || index < 0)
        return;
    // The first use at a name resolves it; copies of the tags are kept, so a re-tag that
    // reuses the store's slots cannot turn them into other symbols.
    if (m_declarations.isEmpty()) {
        m_declarations = ResolveAtCaret();
        if (m_declarations.isEmpty())
            return;
        // Several declarations open a choice instead of jumping; picking a row sets the index past
        // that row.
        if (m_declarations.size() > 1) {
            ShowDeclarations();
            return;
        }
    }
    if (m_declPopup)
        m_declPopup->hide();
    // The index wraps: with two declarations, an index of 2 returns to the first.
    if (index >= m_declarations.size())
        index = 0;
    const TSourceTag tag = m_declarations[index];
    // The index moves on before the jump, ready for the next Find.
    ++index;
    JumpTo(tag);
}

void TCompletionCommands::ShowDeclarations()
{
    if (!m_declPopup) {
        m_declPopup = new TDeclarationPopup(m_ctx.window);
        connect(m_declPopup, &TDeclarationPopup::chosen, this, [this](int row) {
            if (row < 0 || row >= m_declarations.size())
                return;
            // Setting the index past the chosen row lets the next Find continue from the following
            // declaration.
            findDeclIndex = row + 1;
            JumpTo(m_declarations[row]);
        });
    }
    QList<TDeclarationPopup::TRow> rows;
    for (const TSourceTag &tag : std::as_const(m_declarations)) {
        TDeclarationPopup::TRow row;
        row.text = SourceLine(tag.FileName, tag.Line).trimmed();
        // Members and scoped defines show their qualified scope, anything else its namespace.
        const bool member = tag.Kind == tagMethod || tag.Kind == tagVariable
                            || (tag.Kind == tagDefine && !tag.Scope.isEmpty());
        row.owner = member ? QualifiedScope(tag) : tag.Namespace;
        row.file = ShownFileName(tag);
        row.line = tag.Line;
        rows << row;
    }
    m_declPopup->Open(ActiveControl(), rows);
}

QString TCompletionCommands::ShownFileName(const TSourceTag &tag) const
{
    // Relative to the project: tags of an editor's own text carry no relative name, and a
    // vendor package's name their package's directory.
    const QString dir = m_ctx.ProjectOpen() ? m_ctx.project->projectDirectory : QString();
    const QString rel = dir.isEmpty() || tag.FileName.isEmpty()
                            ? QString()
                            : QDir(dir).relativeFilePath(tag.FileName);
    // A relative path starting with ".." lies outside the project directory, so the tag's own
    // names are used instead.
    if (!rel.isEmpty() && !rel.startsWith(QLatin1String("..")))
        return rel;
    return tag.RelFileName.isEmpty() ? tag.FileName : tag.RelFileName;
}

QString TCompletionCommands::SourceLine(const QString &fileName, int line)
{
    // An open editor's text is what the user sees; otherwise the file as saved.
    if (const IEditorPtr editor = AppSlots::EditorFactory
                                      ? AppSlots::EditorFactory->FindEditor(fileName)
                                      : IEditorPtr())
        if (QsciScintilla *control = editor->GetEditControl())
            return control->text(line - 1).trimmed();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Lines are counted from 1; each readLine call reads at most 64 KiB.
    for (int l = 1; !file.atEnd(); ++l) {
        const QByteArray text = file.readLine(64 * 1024);
        if (l == line)
            return QString::fromUtf8(text).trimmed();
    }
    return QString();
}

bool TCompletionCommands::topicSearchUpdate(QAction *action)
{
    QsciScintilla *control = ActiveControl();
    const QString word = control ? WordAtCaret(control) : QString();
    // Without a word the caption goes back to the command's name rather than keep offering
    // the last word, which the command would no longer look up.
    if (action)
        action->setText(word.isEmpty() ? QStringLiteral("Topic Search")
                                       : QStringLiteral("Lookup '%1' in manual...").arg(word));
    return !word.isEmpty();
}

QStringList TCompletionCommands::HoverAt(QsciScintilla *control, long position) const
{
    const TFEConfig *config = m_ctx.config;
    if (!config || !config->tagsEnabled)
        return {};
    // Hovering searches every store, the extension tags included.
    const QList<TSourceTag> found = ResolveAt(control, position, m_ctx.TagStores());
    if (found.isEmpty())
        return {};
    // A store that does not know the name offers every tag of it; what fits the place wins.
    const TDeclarationSite site =
        DeclarationSiteAt(LineText(control, int(control->SendScintilla(
                                                QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                position))),
                          ColumnOf(control, position));
    auto fits = [&](const TSourceTag &t) {
        switch (site.role) {
        case TDeclarationSite::Class: return t.Kind == tagClass;
        case TDeclarationSite::Callable:
            return t.Kind == tagFunction || (t.Kind == tagDefine && t.Scope.isEmpty());
        case TDeclarationSite::Member: return t.Kind != tagClass && !t.Scope.isEmpty();
        default: return true;
        }
    };
    QList<TSourceTag> shown;
    for (const TSourceTag &t : found)
        if (fits(t))
            shown << t;
    // When nothing fits the place, every tag found is shown.
    if (shown.isEmpty())
        shown = found;
    TSourceTag tag = shown.first();
    tag.RelFileName = ShownFileName(tag);
    QStringList lines = HoverLines(tag);
    // Several declarations add a line with their count.
    if (shown.size() > 1)
        lines << QStringLiteral("(%1 declarations)").arg(shown.size());
    return lines;
}

bool TCompletionCommands::ShowHover(QsciScintilla *control, long position, QPoint at)
{
    // Not over a list, a choice of declarations or a menu.
    if (!control || ListActive() || (m_declPopup && m_declPopup->isVisible())
        || QApplication::activePopupWidget())
        return false;
    // A position of -1 (showHoverExecute) places the tip under the caret, one line height below
    // its top.
    if (position < 0) {
        position = control->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const int x = int(control->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION,
                                                 0L, position));
        const int y = int(control->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION,
                                                 0L, position));
        const int height = int(control->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L));
        at = control->viewport()->mapToGlobal(QPoint(x, y + height));
    }
    const QStringList lines = HoverAt(control, position);
    if (lines.isEmpty())
        return false;
    // The lines are kept in hoverLines as shown.
    hoverLines = lines;
    // The first line is bold and the second gray, the rest plain, all HTML-escaped; value(1) gives
    // an empty second line when there is only one.
    QString html = QStringLiteral("<p style='white-space:pre'><b>%1</b><br>"
                                  "<span style='color:gray'>%2</span>")
                       .arg(lines[0].toHtmlEscaped(), lines.value(1).toHtmlEscaped());
    for (qsizetype i = 2; i < lines.size(); ++i)
        html += QStringLiteral("<br>") + lines[i].toHtmlEscaped();
    html += QStringLiteral("</p>");
    if (!m_hoverTip)
        m_hoverTip = new THoverTip(m_ctx.window);
    m_hoverTip->ShowAt(at, html, control);
    return true;
}

bool TCompletionCommands::showHoverUpdate() const
{
    // Hovering on request needs an active control and tags enabled in the options.
    return ActiveControl() && m_ctx.config && m_ctx.config->tagsEnabled;
}

void TCompletionCommands::showHoverExecute()
{
    // The call passes -1, so the tip shows at the caret.
    if (QsciScintilla *control = ActiveControl())
        ShowHover(control, -1);
}
