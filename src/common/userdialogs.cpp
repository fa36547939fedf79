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
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(ElideMessageText(text)));
        // A given default button wins; otherwise OK if offered, else Cancel, else No. So AskYesNo
        // answers false here.
        if (defaultButton != mrNone)
            return defaultButton;
        if (buttons & mbOK)
            return mrOK;
        return (buttons & mbCancel) ? mrCancel : mrNo;
    }
    // Every other request reports cancellation.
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
    // With nothing installed, messages go to the console fallback.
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
    // Reached only for a value outside the enumeration.
    return {};
}

QString ElideMessageText(const QString &text)
{
    // Text of at most 260 characters is returned unchanged, even when it has more than 40 lines.
    if (text.size() <= MaxMessageLine)
        return text;
    // Lines end at "\r\n" or "\n"; the separators are kept as they were.
    QStringList lines = text.split(QLatin1Char('\n'));
    const qsizetype total = lines.size();
    if (total > MaxMessageLines)
        lines.resize(MaxMessageLines - 1);
    // Head is 156 and Tail is 103, so an elided line is 156 + 1 + 103 = 260 characters.
    constexpr int Head = MaxMessageLine * 3 / 5;
    constexpr int Tail = MaxMessageLine - Head - 1;
    for (QString &line : lines) {
        if (line.size() > MaxMessageLine)
            line = line.left(Head) + QChar(0x2026) + line.right(Tail);
    }
    // For example, 50 lines give the first 39 followed by "… (11 more lines)".
    if (total > MaxMessageLines)
        lines.append(QStringLiteral("%1 (%2 more lines)")
                         .arg(QChar(0x2026))
                         .arg(total - MaxMessageLines + 1));
    return lines.join(QLatin1Char('\n'));
}

void ShowError(const QString &text)
{
    // With mrOK as the default, the console fallback returns at once.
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
    // mrNone means no answer is preset, so the result depends on what the user or implementation
    // picks.
    return UserDialogs().MessageBox(kind, QString(), text, mbYesNo, mrNone) == mrYes;
}
