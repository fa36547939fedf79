// The Problems pane: one list of the live problems of the open editors and the errors of the
// last build (file, line, column, severity, message); the tab counts them, a double-click
// opens the file at the problem. A build error in a file whose editor has a fresher live
// answer gives way to it.
#pragma once

#include "driver/livecheck.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAppContext;
class TLiveChecks;

class TProblemsPane : public QObject {
    Q_OBJECT
public:
    // Adds the pane as a tab of pages.
    TProblemsPane(TAppContext &ctx, TLiveChecks *live, QTabWidget *pages);

    // The lines of a finished build: its recognised error lines become problems.
    void SetBuildLines(const QStringList &lines);
    // The rows in their order, as shown.
    QList<TLiveProblem> Rows() const { return m_rows; }
    QTreeWidget *List() const { return m_list; }
    // "Problems", with the counts when there are any.
    QString TabText() const;
    // Opens the problem's file at its line and column.
    void Open(int row);
    void Refresh();

private:
    TAppContext &m_ctx;
    QPointer<TLiveChecks> m_live;
    QTabWidget *m_pages;
    QTreeWidget *m_list;
    QList<TLiveProblem> m_build;
    QList<TLiveProblem> m_rows;
};
