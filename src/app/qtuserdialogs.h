// The real dialogs behind IUserDialogs: message boxes, input boxes, file, folder and colour
// choosers, all parented to the main window.
#pragma once

#include "common/userdialogs.h"

class QWidget;

class TQtUserDialogs : public IUserDialogs {
public:
    explicit TQtUserDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget *parent) { m_parent = parent; }

    TMsgResult MessageBox(TMsgKind kind, const QString &caption, const QString &text, int buttons,
                          TMsgResult defaultButton) override;
    bool InputBox(const QString &caption, const QString &prompt, QString &value) override;
    QStringList OpenFileNames(TFileDialogRequest &request) override;
    QString SaveFileName(TFileDialogRequest &request) override;
    QString SelectDirectory(const QString &caption, const QString &directory) override;
    bool SelectColor(quint32 &color) override;

private:
    QWidget *m_parent;
};
