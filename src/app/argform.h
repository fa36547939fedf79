// The program-arguments dialog: a command line with its history, and GET and POST rows held
// as "name=value" lines. getWebArgs turns the rows into the interpreter's web switches.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QTableWidget;

class TArgForm : public QDialog {
    Q_OBJECT
public:
    explicit TArgForm(QWidget *parent = nullptr);

    QComboBox *argList;
    QTableWidget *GETlist;
    QTableWidget *POSTlist;

    QStringList History() const;
    void SetHistory(const QStringList &history);
    QString CurrentArgs() const;
    void SetCurrentArgs(const QString &args);
    // Appends the current command line to the history, even when empty or already listed.
    void AppendCurrentToHistory();
    QStringList GetRows() const { return RowsOf(GETlist); }
    QStringList PostRows() const { return RowsOf(POSTlist); }
    void SetGetRows(const QStringList &rows) { SetRows(GETlist, rows); }
    void SetPostRows(const QStringList &rows) { SetRows(POSTlist, rows); }
    QString getWebArgs() const;
    void Clear();

    static QStringList RowsOf(const QTableWidget *grid);
    static void SetRows(QTableWidget *grid, const QStringList &rows);
};
