// The small "Working..." progress window that long non-build operations show (saving,
// cleaning and tagging a project, loading tags). Core code sees only this interface; the GUI
// installs the real window at start-up. With none installed, the calls do nothing.
#pragma once

#include <QString>

class IProgressDialog {
public:
    virtual ~IProgressDialog() = default;
    virtual void SetCaption(const QString &caption) = 0;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void StepIt() = 0;
    virtual int Position() const = 0;
    virtual void Show() = 0; // also resets the bar to its minimum
    virtual void Hide() = 0; // also resets the bar to its minimum
    virtual bool IsVisible() const = 0;
};

// The installed dialog, or null when there is none (tools without a GUI, most tests).
IProgressDialog *ProgressDialog();
void SetProgressDialog(IProgressDialog *dialog);
