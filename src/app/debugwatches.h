// The Watches window (expressions the user keeps, evaluated again at every stop of the
// program) and the Evaluate/Modify box (one expression, its value, and a new value to give
// it), both evaluated by the paused program through the session.
#pragma once

#include "debugwindows.h"

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Evaluates an expression in the paused program: the value, or false when nothing is paused.
using TEvaluator = std::function<bool(const QString &expression, QString *value)>;

class TfrmDebugWatches : public TDebugToolWindow
{
    Q_OBJECT
public:
    explicit TfrmDebugWatches(QWidget *mainWindow);
    QTreeWidget *lvWatches;
    QMenu *pmnuWatches;
    TEvaluator Evaluate;
    // Asks for an expression to add (the context menu's "Add Watch..."); empty: none.
    std::function<QString()> AskExpression;

    QStringList Expressions() const;
    void AddWatch(const QString &expression);
    void RemoveClick();
    void ClearAllClick();
    // Every expression evaluated again; without a paused program they show that.
    void Refresh();

    static QString NotAvailable() { return QStringLiteral("(not available)"); }
};

class TfrmDebugEvaluate : public TDebugToolWindow
{
    Q_OBJECT
public:
    explicit TfrmDebugEvaluate(QWidget *mainWindow);
    QLineEdit *edExpression, *edNewValue;
    QPlainTextEdit *memoResult;
    QPushButton *btnEvaluate, *btnModify, *btnWatch;
    TEvaluator Evaluate;
    std::function<void(const QString &)> OnWatch;

    void EvaluateClick();
    // Gives the expression the new value, then shows what it holds now.
    void ModifyClick();
};
