// The splash screen shown at start-up.
#include "splashform.h"

#include "appinfo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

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
    hideTimer = new QTimer(this);
    hideTimer->setInterval(5000);
    hideTimer->setSingleShot(true);
    connect(hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

void TSplashForm::ShowSplash(const QString &version)
{
    versionLabel->setText(versionLabel->text() + version);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    hideTimer->start();
}

void TSplashForm::mousePressEvent(QMouseEvent *)
{
    hide();
}

void TSplashForm::mouseDoubleClickEvent(QMouseEvent *)
{
    hide();
}

void TSplashForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1f, 0x3a, 0x68));
    g.setColorAt(1, QColor(0x3b, 0x6e, 0xa8));
    p.fillRect(rect(), g);
}
