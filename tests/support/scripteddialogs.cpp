// Scripted dialogs for tests.
#include "scripteddialogs.h"

// Registers this object as the process's dialog implementation, so every dialog the code under
// test opens comes here instead of onto the screen.
TScriptedDialogs::TScriptedDialogs()
{
    SetUserDialogs(this);
}

TScriptedDialogs::~TScriptedDialogs()
{
    // Resets the registration to null rather than to any implementation that was installed before
    // this one.
    SetUserDialogs(nullptr);
}

QStringList TScriptedDialogs::Texts() const
{
    QStringList out;
    for (const Shown &s : m_log)
        out.append(s.text);
    return out;
}

TMsgResult TScriptedDialogs::MessageBox(TMsgKind kind, const QString &caption, const QString &text,
                                        int buttons, TMsgResult defaultButton)
{
    m_log.append({QStringLiteral("message"), kind, caption, text, buttons, defaultButton});
    // The fallback order is a queued answer, then the given default, then OK if offered, then
    // Cancel if offered, else No: OK|Cancel with no default and an empty queue answers mrOK.
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    if (defaultButton != mrNone)
        return defaultButton;
    if (buttons & mbOK)
        return mrOK;
    return (buttons & mbCancel) ? mrCancel : mrNo;
}

bool TScriptedDialogs::InputBox(const QString &caption, const QString &prompt, QString &value)
{
    m_log.append({QStringLiteral("input"), TMsgKind::Information, caption, prompt, 0});
    if (m_inputs.isEmpty())
        return false;
    value = m_inputs.dequeue();
    return true;
}

QStringList TScriptedDialogs::OpenFileNames(TFileDialogRequest &request)
{
    m_log.append({QStringLiteral("open"), TMsgKind::Information, request.caption, request.filter, 0});
    return m_files.isEmpty() ? QStringList() : m_files.dequeue();
}

QString TScriptedDialogs::SaveFileName(TFileDialogRequest &request)
{
    m_log.append({QStringLiteral("save"), TMsgKind::Information, request.caption, request.filter, 0});
    // Open and save share one queue of lists; a save takes only the first name of the next list,
    // and an empty list reads as a cancelled dialog.
    if (m_files.isEmpty())
        return {};
    const QStringList f = m_files.dequeue();
    return f.isEmpty() ? QString() : f.first();
}

QString TScriptedDialogs::SelectDirectory(const QString &caption, const QString &directory)
{
    // Directory, input and color requests all draw from the one input queue, in the order they are
    // made.
    m_log.append({QStringLiteral("directory"), TMsgKind::Information, caption, directory, 0});
    if (m_inputs.isEmpty())
        return {};
    return m_inputs.dequeue();
}

bool TScriptedDialogs::SelectColor(quint32 &color)
{
    m_log.append({QStringLiteral("color"), TMsgKind::Information, QString(), QString(), 0});
    if (m_inputs.isEmpty())
        return false;
    bool ok = false;
    // Base 0 reads a 0x prefix as hex, a leading 0 as octal and anything else as decimal, so
    // "0xff0000" gives 16711680; unparsable text is still consumed and leaves color unchanged.
    const quint32 v = m_inputs.dequeue().toUInt(&ok, 0);
    if (ok)
        color = v;
    return ok;
}
