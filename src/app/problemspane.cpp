// The Problems pane's list and its jump.
#include "problemspane.h"

#include "appcontext.h"
#include "livechecks.h"

#include "feutils/feutils.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

// The tree is created without a parent; addTab reparents it to the tab widget. Activating a row
// opens its problem. With no live checks, only build problems are listed.
TProblemsPane::TProblemsPane(TAppContext &ctx, TLiveChecks *live, QTabWidget *pages)
    : QObject(pages), m_ctx(ctx), m_live(live), m_pages(pages), m_list(new QTreeWidget)
{
    m_list->setObjectName(QStringLiteral("problemsList"));
    m_list->setAccessibleName(QStringLiteral("Problems"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Line"),
                             QStringLiteral("Column"), QStringLiteral("Severity"),
                             QStringLiteral("Message")});
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 260);
    m_list->setColumnWidth(1, 50);
    m_list->setColumnWidth(2, 55);
    m_list->setColumnWidth(3, 70);
    pages->addTab(m_list, TabText());
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item, int) { Open(m_list->indexOfTopLevelItem(item)); });
    if (m_live)
        connect(m_live, &TLiveChecks::ProblemsChanged, this, &TProblemsPane::Refresh);
}

// Duplicate problems from the build lines are dropped, keeping the first one, as TLiveProblem's
// equality decides.
void TProblemsPane::SetBuildLines(const QStringList &lines)
{
    m_build.clear();
    for (const TLiveProblem &p : ProblemsFromLines(lines))
        if (!m_build.contains(p))
            m_build << p;
    Refresh();
}

// Every row that is not an error counts as a warning: three rows with one error give "Problems (1
// error, 2 warnings)".
QString TProblemsPane::TabText() const
{
    int errors = 0;
    for (const TLiveProblem &p : m_rows)
        errors += p.severity == TLiveProblem::Error;
    const int warnings = int(m_rows.size()) - errors;
    if (m_rows.isEmpty())
        return QStringLiteral("Problems");
    return QStringLiteral("Problems (%1 %2, %3 %4)")
        .arg(errors)
        .arg(errors == 1 ? QStringLiteral("error") : QStringLiteral("errors"))
        .arg(warnings)
        .arg(warnings == 1 ? QStringLiteral("warning") : QStringLiteral("warnings"));
}

// Rows are the live problems first, then each build problem whose normalized file has no live
// problem. Any live problem for a file hides all of that file's build errors.
void TProblemsPane::Refresh()
{
    const QList<TLiveProblem> live = m_live ? m_live->Problems() : QList<TLiveProblem>();
    QStringList liveFiles;
    if (m_live)
        for (const TLiveProblem &p : live)
            liveFiles << NormalizePath(p.file);
    m_rows = live;
    for (const TLiveProblem &p : m_build)
        if (!liveFiles.contains(NormalizePath(p.file)))
            m_rows << p;
    // The list is rebuilt in full, so tree row i always matches m_rows[i], which Open relies on.
    m_list->clear();
    for (const TLiveProblem &p : m_rows) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, p.file);
        item->setText(1, QString::number(p.line));
        // A column of 0 or less is shown blank.
        item->setText(2, p.column > 0 ? QString::number(p.column) : QString());
        item->setText(3, p.severity == TLiveProblem::Error ? QStringLiteral("Error")
                                                          : QStringLiteral("Warning"));
        item->setText(4, p.message);
        item->setToolTip(4, p.message);
    }
    // The tab text is set only while the list is still a page of pages.
    const int index = m_pages->indexOf(m_list);
    if (index >= 0)
        m_pages->setTabText(index, TabText());
}

void TProblemsPane::Open(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const TLiveProblem p = m_rows.at(row);
    // Navigate Back returns to where the caret was before the jump.
    m_ctx.RecordJump();
    const IEditorPtr editor = m_ctx.OpenFileAtLine(p.file, p.line);
    // With no column, the line placement from OpenFileAtLine stands.
    if (!editor || p.column <= 0)
        return;
    if (QsciScintilla *control = editor->GetEditControl()) {
        // Columns count characters; Scintilla's index counts bytes of the line.
        const QString text = control->text(p.line - 1);
        // For column 3 on the line "éab", the first two characters "éa" take 3 UTF-8 bytes, so the
        // index is 3.
        const int index = int(text.left(p.column - 1).toUtf8().size());
        control->setCursorPosition(p.line - 1, index);
    }
}
