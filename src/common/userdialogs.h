// The one road by which any part of the program asks the user something or tells them of a
// failure. The GUI installs an implementation with real dialogs; tests install a scripted one
// that records each text and answers as told; without either, texts go to standard error.
#pragma once

#include <QString>
#include <QStringList>

enum class TMsgKind { Error, Warning, Information, Confirmation };

enum TMsgButton { mbOK = 1, mbYes = 2, mbNo = 4, mbCancel = 8, mbYesToAll = 16 };
constexpr int mbYesNo = mbYes | mbNo;
constexpr int mbYesCancel = mbYes | mbCancel;
constexpr int mbYesNoCancel = mbYes | mbNo | mbCancel;

enum TMsgResult { mrNone = 0, mrOK, mrYes, mrNo, mrCancel, mrYesToAll };

struct TFileDialogRequest {
    QString caption;
    QString directory;
    QString fileName;   // proposed name
    QString filter;     // "PHP files (*.php);;All files (*)"
    int filterIndex = 0;
    QString defaultExt; // without the dot
    bool multiSelect = false;
};

class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;

    // Shows a message box and returns the button pressed. An empty caption takes the kind's
    // usual title ("Error", "Warning", "Information", "Confirm").
    virtual TMsgResult MessageBox(TMsgKind kind, const QString &caption, const QString &text,
                                  int buttons, TMsgResult defaultButton) = 0;
    // Returns false when cancelled; value holds the default on entry and the answer on exit.
    virtual bool InputBox(const QString &caption, const QString &prompt, QString &value) = 0;
    // Empty list when cancelled. filterIndex of the request is updated with the chosen filter.
    virtual QStringList OpenFileNames(TFileDialogRequest &request) = 0;
    virtual QString SaveFileName(TFileDialogRequest &request) = 0;
    virtual QString SelectDirectory(const QString &caption, const QString &directory) = 0;
    // Colours in the 0x00BBGGRR encoding; false when cancelled.
    virtual bool SelectColor(quint32 &color) = 0;
};

// The installed implementation; never null (falls back to one that writes to standard error
// and answers with the default button or "cancelled").
IUserDialogs &UserDialogs();
// Installs an implementation (not owned); null restores the fallback.
void SetUserDialogs(IUserDialogs *dialogs);

QString DefaultCaption(TMsgKind kind);

// The text as a message box shows it: a line longer than MaxMessageLine characters keeps its
// start and end around an ellipsis, and past MaxMessageLines lines the rest is counted, so
// that no name, however long, can stall the box's text layout.
inline constexpr int MaxMessageLine = 260;
inline constexpr int MaxMessageLines = 40;
QString ElideMessageText(const QString &text);

// Shorthands for the common cases.
void ShowError(const QString &text);
void ShowWarning(const QString &text);
void ShowInformation(const QString &text);
bool AskYesNo(const QString &text, TMsgKind kind = TMsgKind::Confirmation);
