// A small new-project dialog: name, directory and type. It creates a real project database
// in the chosen directory; the full project properties dialog replaces it later.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class TProjectProp;

class TNewProjectForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewProjectForm(QWidget *parent = nullptr);
    QLineEdit *nameEdit;
    QLineEdit *directoryEdit;
    QComboBox *typeCombo;
    void SetDirectory(const QString &directory);
    // Makes the directory when missing, saves the new project and leaves it open. False
    // (after an error box) when the name is not valid or the project cannot be written.
    bool CreateProject(TProjectProp &project);
};
