// The process-wide dialog slot and its console fallback.
#include "userdialogs.h"

#include <cstdio>

namespace {

class TConsoleDialogs : public IUserDialogs {
public:
    TMsgResult MessageBox(TMsgKind kind, const QString &caption, const QString &text, int buttons,
                          TMsgResult defaultButton) override
    {
        const QString title = caption.isEmpty() ? DefaultCaption(kind) : caption;
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        if (defaultButton != mrNone)
            return defaultButton;
        if (buttons & mbOK)
            return mrOK;
        return (buttons & mbCancel) ? mrCancel : mrNo;
    }
    bool InputBox(const QString &, const QString &, QString &) override { return false; }
    QStringList OpenFileNames(TFileDialogRequest &) override { return {}; }
    QString SaveFileName(TFileDialogRequest &) override { return {}; }
    QString SelectDirectory(const QString &, const QString &) override { return {}; }
    bool SelectColor(quint32 &) override { return false; }
};

TConsoleDialogs g_console;
IUserDialogs *g_dialogs = nullptr;

} // namespace

IUserDialogs &UserDialogs()
{
    return g_dialogs ? *g_dialogs : g_console;
}

void SetUserDialogs(IUserDialogs *dialogs)
{
    g_dialogs = dialogs;
}

QString DefaultCaption(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Error:
        return QStringLiteral("Error");
    case TMsgKind::Warning:
        return QStringLiteral("Warning");
    case TMsgKind::Information:
        return QStringLiteral("Information");
    case TMsgKind::Confirmation:
        return QStringLiteral("Confirm");
    }
    return {};
}

void ShowError(const QString &text)
{
    UserDialogs().MessageBox(TMsgKind::Error, QString(), text, mbOK, mrOK);
}

void ShowWarning(const QString &text)
{
    UserDialogs().MessageBox(TMsgKind::Warning, QString(), text, mbOK, mrOK);
}

void ShowInformation(const QString &text)
{
    UserDialogs().MessageBox(TMsgKind::Information, QString(), text, mbOK, mrOK);
}

bool AskYesNo(const QString &text, TMsgKind kind)
{
    return UserDialogs().MessageBox(kind, QString(), text, mbYesNo, mrNone) == mrYes;
}
