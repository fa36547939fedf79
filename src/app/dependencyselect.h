// The dependency-selection dialog of Project > Deploy: the libraries the program uses, each
// with a check box (all checked when filled), OK, Cancel and "Uncheck All".
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class TdependencySelect : public QDialog {
    Q_OBJECT
public:
    explicit TdependencySelect(QWidget *parent = nullptr);

    // Replaces the list; every entry starts checked.
    void SetDependencies(const QStringList &paths);
    QStringList Dependencies() const;
    bool IsChecked(int index) const;

    QListWidget *depListBox;
    QPushButton *okButton, *cancelButton, *uncheckAllButton;

private:
    void UncheckAllClick();
};
