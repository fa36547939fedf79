// A progress window that only records what it is told, for tests of long runs.
#pragma once

#include "common/progressdialog.h"

#include <QStringList>

class TRecordingProgress : public IProgressDialog {
public:
    void SetCaption(const QString &c) override { captions << c; }
    void SetRange(int mn, int mx) override { minimum = mn, maximum = mx; }
    void StepIt() override { ++position, ++steps; }
    int Position() const override { return position; }
    void Show() override { visible = true, position = minimum, ++shows; }
    void Hide() override { visible = false, position = minimum; }
    bool IsVisible() const override { return visible; }
    QStringList captions;
    int minimum = 0, maximum = 100, position = 0, steps = 0, shows = 0;
    bool visible = false;
};
