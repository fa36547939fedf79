// TAddTreeForm, the "Add Source Tree" dialog: adds every file below a start directory whose
// extension is in a list to the Project Properties dialog's file list, relative to the project
// directory. The search reports progress to the main window and can be cancelled.
#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

class TAddTreeForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *DefaultExtensions = "php, php3, php4, phtml, inc";

    explicit TAddTreeForm(QWidget *parent = nullptr);

    // Set by the caller before each showing.
    QListWidget *targetList = nullptr;
    QString baseDirectory;
    void SetStartDirectory(const QString &dir);

    QLineEdit *edStartDir;
    QPushButton *bBrowse;
    QLineEdit *edExtensions;
    QPushButton *bAddMatching;
    QPushButton *bCancel;

    // "Add Matching Files": searches and closes with OK, or with Cancel when the start
    // directory does not exist or the user cancelled the search.
    void bAddMatchingClick();
    bool Searching() const { return m_searching; }
    // Cancel, Escape or closing: during a search they stop it, otherwise close the dialog.
    void reject() override;

private:
    void bBrowseClick();
    bool m_searching = false;
    bool m_cancelled = false;
};
