// The "Working..." progress window. Its users step it from long synchronous loops, so each
// change repaints at once instead of waiting for the event loop.
#include "buildprogress.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

// The title hint without any button hints gives a bare title bar with no close button, and staying
// on top keeps the bar visible over the window whose loop is busy.
TfrmBuildProgress::TfrmBuildProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmBuildProgress"));
    setWindowTitle(QStringLiteral("Working..."));
    setModal(false);
    setFixedSize(377, 107);
    setCursor(Qt::BusyCursor);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addStretch();
}

void TfrmBuildProgress::SetCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TfrmBuildProgress::SetRange(int minimum, int maximum)
{
    // An inverted range collapses to the minimum, so SetRange(10, 5) gives 10..10, and StepIt then
    // has nothing to advance.
    m_bar->setRange(minimum, qMax(minimum, maximum));
}

void TfrmBuildProgress::StepIt()
{
    // Steps past the maximum are dropped. The repaint draws the bar now, because the caller's loop
    // keeps the event loop from painting it.
    if (m_bar->value() < m_bar->maximum()) {
        m_bar->setValue(m_bar->value() + 1);
        if (isVisible())
            m_bar->repaint();
    }
}

int TfrmBuildProgress::Position() const
{
    return m_bar->value();
}

void TfrmBuildProgress::Show()
{
    // Each showing starts from an empty bar.
    m_bar->setValue(m_bar->minimum());
    // Centred over the parent's top-level window, else the primary screen, else an 800 by 600
    // area; for the last, centre (399, 299) minus the window's centre (188, 53) puts it at (211,
    // 246).
    const QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->frameGeometry()
                            : (QGuiApplication::primaryScreen()
                                   ? QGuiApplication::primaryScreen()->availableGeometry()
                                   : QRect(0, 0, 800, 600));
    move(area.center() - rect().center());
    show();
    repaint();
}

void TfrmBuildProgress::Hide()
{
    m_bar->setValue(m_bar->minimum());
    hide();
}
