// The small "Working..." window that long non-build operations show: a caption and one
// progress bar, always on top, without buttons and not modal.
#pragma once

#include "common/progressdialog.h"

#include <QDialog>

class QProgressBar;

class TfrmBuildProgress : public QDialog, public IProgressDialog {
    Q_OBJECT
public:
    explicit TfrmBuildProgress(QWidget *parent = nullptr);

    void SetCaption(const QString &caption) override;
    void SetRange(int minimum, int maximum) override;
    void StepIt() override;
    int Position() const override;
    void Show() override;
    void Hide() override;
    bool IsVisible() const override { return isVisible(); }

    QProgressBar *ProgressBar() const { return m_bar; }

private:
    QProgressBar *m_bar;
};
