// The project-file-errors dialog: the files in which tagging found errors, each openable at
// its line without closing the dialog.
#pragma once

#include "feutils/feutils.h"

#include <QDialog>

class QTreeWidget;
class QPushButton;

class TprojErrorForm : public QDialog {
    Q_OBJECT
public:
    explicit TprojErrorForm(QWidget *parent = nullptr);
    QTreeWidget *errorList; // columns "Filename" and "Line"
    QPushButton *openButton;
    QPushButton *okButton;
    void Fill(const TErrorTable &errors);
    // Sends the selected row's file and line to the main window; false when none is selected.
    bool OpenSelected();
};
