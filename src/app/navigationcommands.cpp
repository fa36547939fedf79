// Navigation history, Go to Symbol and the hover command.
#include "navigationcommands.h"

#include "appcontext.h"
#include "apptagging.h"
#include "completioncommands.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "symboldialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <Qsci/qsciscintilla.h>

// Builds the four actions and adds each one to the window so their shortcuts work there. It routes
// the context's NoteJump to this object and installs an application-wide event filter for the
// mouse's side buttons.
TNavigationCommands::TNavigationCommands(TAppContext &context, TCompletionCommands *completion)
    : QObject(context.window), m_ctx(context), m_completion(completion)
{
    // make parents the action to this object and uses the caption as both its text and its
    // tooltip. It adds the action to the window only when there is one, and connects triggered to
    // handler.
    auto make = [this](const char *caption, const char *key, auto handler) {
        auto *a = new QAction(QString::fromLatin1(caption), this);
        a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        a->setToolTip(QString::fromLatin1(caption));
        if (m_ctx.window)
            m_ctx.window->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    actNavigateBack = make("Navigate Back", "Alt+Left", [this] { navigateBackExecute(); });
    actNavigateForward =
        make("Navigate Forward", "Alt+Right", [this] { navigateForwardExecute(); });
    actGoToSymbol = make("Go to Symbol in Project...", "Ctrl+T", [this] { goToSymbolExecute(); });
    // An editor keeps the keys its bindings give it (Ctrl+T deletes a word by default).
    actGoToSymbol->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+T")), QKeySequence(QStringLiteral("Ctrl+Shift+T"))});
    // The shortcut is a two-key chord. The handler checks m_completion again because it may be
    // null.
    actShowHover = make("Show Declaration Info", "Ctrl+K, Ctrl+I", [this] {
        if (m_completion)
            m_completion->showHoverExecute();
    });
    // Every jump the shell makes calls the context's NoteJump first, so the caret before the jump
    // lands in this history.
    m_ctx.NoteJump = [this] { NoteJump(); };
    // The filter is installed on the whole application, so side-button presses are seen over any
    // child widget; eventFilter then keeps only those inside the main window.
    qApp->installEventFilter(this);
    // Sets the first enabled states from the history, the config and the completion commands.
    UpdateActions();
}

QList<QAction *> TNavigationCommands::Actions() const
{
    return {actNavigateBack, actNavigateForward, actGoToSymbol, actShowHover};
}

// Enabled states are computed only here. NoteJump, both navigate commands and openSymbol call it
// after they change the history.
void TNavigationCommands::UpdateActions()
{
    actNavigateBack->setEnabled(m_history.CanGoBack());
    actNavigateForward->setEnabled(m_history.CanGoForward());
    // A null config disables Go to Symbol just as a config with tags switched off does.
    const bool tags = m_ctx.config && m_ctx.config->tagsEnabled;
    actGoToSymbol->setEnabled(tags);
    actShowHover->setEnabled(m_completion && m_completion->showHoverUpdate());
}

TNavLocation TNavigationCommands::Here() const
{
    TNavLocation here;
    const IEditorPtr editor = AppSlots::ActiveEditor;
    QsciScintilla *control = editor ? editor->GetEditControl() : nullptr;
    if (!control || editor->IsUntitled())
        return here;
    int line = 0, index = 0;
    control->getCursorPosition(&line, &index);
    here.file = editor->GetFilePath();
    here.line = line + 1;
    here.column = index;
    return here;
}

void TNavigationCommands::NoteJump()
{
    m_history.Record(Here());
    UpdateActions();
}

// Returns false when opening the file yields no edit control. The caret's column is clamped to the
// line's text length: column 12 on an 8-character line puts the caret at index 8. The cursor is
// not moved when the line lies past the end of the document.
bool TNavigationCommands::GoTo(const TNavLocation &place)
{
    const IEditorPtr editor = m_ctx.OpenOrActivateFile(place.file);
    QsciScintilla *control = editor ? editor->GetEditControl() : nullptr;
    if (!control)
        return false;
    editor->Activate();
    editor->GotoLine(place.line);
    if (place.line - 1 < control->lines())
        control->setCursorPosition(place.line - 1,
                                   qMin(place.column, int(control->text(place.line - 1).size())));
    return true;
}

// Back is given the current place and yields an earlier one, or nothing when none is left. The
// loop keeps stepping until a place opens or the history runs out.
void TNavigationCommands::navigateBackExecute()
{
    // A place whose file is gone is passed over.
    while (const auto place = m_history.Back(Here()))
        if (GoTo(*place))
            break;
    // The history position has changed, so Back and Forward may need enabling or disabling.
    UpdateActions();
}

void TNavigationCommands::navigateForwardExecute()
{
    while (const auto place = m_history.Forward(Here()))
        if (GoTo(*place))
            break;
    UpdateActions();
}

// Only mouse presses on widgets inside the main window are handled. The back and forward buttons
// are consumed by returning true, so the widget under the pointer does not also act on them; every
// other event passes on.
bool TNavigationCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *widget = qobject_cast<QWidget *>(watched);
        const bool ours = widget && m_ctx.window && widget->window() == m_ctx.window;
        if (ours && mouse->button() == Qt::BackButton) {
            navigateBackExecute();
            return true;
        }
        if (ours && mouse->button() == Qt::ForwardButton) {
            navigateForwardExecute();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The order of this list is what the index's Store(e) numbers refer to.
QList<const TTagManager *> TNavigationCommands::SymbolStores() const
{
    QList<const TTagManager *> stores;
    for (TTagManager *store : m_ctx.TagStores())
        stores << store;
    return stores;
}

void TNavigationCommands::goToSymbolExecute()
{
    // This repeats the action's enabled rule for direct calls.
    if (!m_ctx.config || !m_ctx.config->tagsEnabled)
        return;
    // The dialog is created on first use and kept, so its two signals are connected once only.
    if (!m_dialog) {
        m_dialog = new TSymbolDialog(m_ctx.window);
        connect(m_dialog, &TSymbolDialog::filterChanged, this,
                &TNavigationCommands::symbolFilterChange);
        connect(m_dialog, &TSymbolDialog::chosen, this, &TNavigationCommands::openSymbol);
    }
    m_dialog->Open(m_ctx.window);
}

// The index is rebuilt only when it is stale against the current stores. Each match yields a
// dialog row and, at the same position, a TFound in m_found; openSymbol relies on dialog row n
// being m_found[n].
void TNavigationCommands::symbolFilterChange(const QString &text)
{
    const QList<const TTagManager *> stores = SymbolStores();
    if (m_index.IsStale(stores))
        m_index.Build(stores);
    m_found.clear();
    QList<TSymbolDialog::TRow> rows;
    for (int e : m_index.Search(text, ShownSymbols, recentSymbols)) {
        const TTagManager &store = *stores[m_index.Store(e)];
        const int p = m_index.Position(e);
        const QStringView full = m_index.Text(e), name = m_index.Name(e);
        // owner is the qualified text before the name, with trailing ':' and '\' stripped. For
        // full "Ns\Cls::run" and name "run", "Ns\Cls::" becomes "Ns\Cls".
        QStringView owner = full.left(full.size() - name.size());
        while (owner.endsWith(u':') || owner.endsWith(u'\\'))
            owner.chop(1);
        const TTagKind kind = m_index.Kind(e);
        TSymbolDialog::TRow row;
        row.name = name.toString();
        // Functions and methods show their parameter text after the name.
        if (kind == tagFunction || kind == tagMethod)
            row.name += store.ParamsAt(p);
        row.owner = owner.toString();
        const int line = store.LineAt(p);
        QString file = store.RelFileNameAt(p);
        // Tags an editor re-tagged carry the full name, a vendor package's tags a name in
        // their package: shown relative to the project.
        const bool vendor = m_ctx.tagging && &store == &m_ctx.tagging->VendorStore();
        // Applies when the tag's stored name equals its full name, or the store is the vendor
        // store, and a project is open. The path is then shown relative to the project directory;
        // a path outside it (starting with "..") is shown in full.
        if (line > 0 && (vendor || file == store.FileNameAt(p)) && m_ctx.ProjectOpen()) {
            const QString rel =
                QDir(m_ctx.project->projectDirectory).relativeFilePath(store.FileNameAt(p));
            file = !rel.startsWith(QLatin1String("..")) ? rel : store.FileNameAt(p);
        }
        // A line of 0 or less marks a tag with no source line, which is shown as built in. Its
        // TFound gets an empty file, and openSymbol reports such a symbol instead of opening it.
        row.place = line > 0 ? file + QLatin1Char(':') + QString::number(line)
                             : file + QStringLiteral(" (built in)");
        rows << row;
        m_found << TFound{full.toString(), line > 0 ? store.FileNameAt(p) : QString(), line};
    }
    if (m_dialog)
        m_dialog->SetRows(rows);
}

void TNavigationCommands::openSymbol(int row)
{
    // An out-of-range row is ignored.
    if (row < 0 || row >= m_found.size())
        return;
    const TFound found = m_found[row];
    // The chosen name moves to the front of recentSymbols with any earlier copy removed, and the
    // list is capped at 20 entries.
    recentSymbols.removeAll(found.qualified);
    recentSymbols.prepend(found.qualified);
    while (recentSymbols.size() > 20)
        recentSymbols.removeLast();
    if (found.file.isEmpty()) {
        m_ctx.SetStatusMessage(found.qualified + QStringLiteral(" is a built in"));
        return;
    }
    // The caret is recorded before GoTo so Back returns to it. Column 0 puts the caret at the
    // start of the symbol's line.
    NoteJump();
    if (!GoTo({found.file, found.line, 0}))
        m_ctx.SetStatusMessage(QStringLiteral("Cannot open ") + found.file);
    UpdateActions();
}
