// The splash screen shown at start-up.
#include "splashform.h"

#include "appinfo.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// A frameless splash window kept above the others at a fixed size, showing a wait cursor over it.
TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(400, 220);
    setCursor(Qt::WaitCursor);
    auto *title = new QLabel(QString::fromLatin1(AppTitle), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: white"));
    versionLabel = new QLabel(QStringLiteral("Version: "), this);
    versionLabel->setStyleSheet(QStringLiteral("color: white"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(versionLabel, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Single-shot and started only by ShowSplash, so the five seconds count from the showing.
    hideTimer = new QTimer(this);
    hideTimer->setInterval(5000);
    hideTimer->setSingleShot(true);
    connect(hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void TSplashForm::ShowSplash(const QString &version)
{
    // The version is appended to whatever the label holds, and is set even when the splash is not
    // shown below.
    versionLabel->setText(versionLabel->text() + version);
    // A question of the start still open keeps it away.
    if (QApplication::activeModalWidget())
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    hideTimer->start();
}

// Returning false lets every event go on to its target; only the Show of another top-level window
// that is a dialog or modal hides the splash.
bool TSplashForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this) {
        const auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->isWindow() && (qobject_cast<const QDialog *>(w) || w->isModal()))
            hide();
    }
    return false;
}

void TSplashForm::showEvent(QShowEvent *event)
{
    // Paired with the removal in hideEvent, so the application-wide filter is installed only while
    // the splash is visible, also when it is hidden from inside the filter.
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void TSplashForm::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

void TSplashForm::mousePressEvent(QMouseEvent *)
{
    hide();
}

void TSplashForm::mouseDoubleClickEvent(QMouseEvent *)
{
    hide();
}

// A diagonal gradient from the top-left to the bottom-right corner fills the widget; the white
// labels are drawn over it.
void TSplashForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1f, 0x3a, 0x68));
    g.setColorAt(1, QColor(0x3b, 0x6e, 0xa8));
    p.fillRect(rect(), g);
}
