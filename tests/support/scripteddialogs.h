// A dialog implementation for tests: records every request and answers from a script, so
// no test can hang on a modal window.
#pragma once

#include "common/userdialogs.h"

#include <QList>
#include <QQueue>

class TScriptedDialogs : public IUserDialogs {
public:
    struct Shown {
        QString what; // "message", "input", "open", "save", "directory", "color"
        TMsgKind kind = TMsgKind::Information;
        QString caption;
        QString text;
        int buttons = 0;
        TMsgResult defaultButton = mrNone; // the button Enter presses
    };

    // Installs itself for its lifetime.
    TScriptedDialogs();
    ~TScriptedDialogs() override;

    // Answers are consumed in order; with none left a message box answers with its default
    // button (or Cancel/No) and every other dialog is cancelled.
    void QueueAnswer(TMsgResult answer) { m_answers.enqueue(answer); }
    void QueueInput(const QString &text) { m_inputs.enqueue(text); }
    void QueueFiles(const QStringList &files) { m_files.enqueue(files); }

    const QList<Shown> &Log() const { return m_log; }
    QStringList Texts() const;
    int Count() const { return static_cast<int>(m_log.size()); }
    void ClearLog() { m_log.clear(); }

    TMsgResult MessageBox(TMsgKind kind, const QString &caption, const QString &text, int buttons,
                          TMsgResult defaultButton) override;
    bool InputBox(const QString &caption, const QString &prompt, QString &value) override;
    QStringList OpenFileNames(TFileDialogRequest &request) override;
    QString SaveFileName(TFileDialogRequest &request) override;
    QString SelectDirectory(const QString &caption, const QString &directory) override;
    bool SelectColor(quint32 &color) override;

private:
    QQueue<TMsgResult> m_answers;
    QQueue<QString> m_inputs;
    QQueue<QStringList> m_files;
    QList<Shown> m_log;
};
