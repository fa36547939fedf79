// Window placement between widgets and the settings store.
#include "windowplacement.h"

#include <QWidget>

TWindowPlacement PlacementOf(const QWidget *window)
{
    const bool maximized = window->isMaximized();
    // Storing the maximized bounds would make an un-maximized window fill the screen.
    const QRect r = maximized ? window->normalGeometry() : window->geometry();
    return {r.left(), r.top(), r.width(), r.height(), maximized};
}

void ApplyPlacement(QWidget *window, const TWindowPlacement &placement)
{
    window->setGeometry(placement.left, placement.top, placement.width, placement.height);
    if (placement.maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void SaveWindowPlacement(TFEConfig &config, const QString &section, const QWidget *window)
{
    if (window)
        config.SaveWindowPlacement(section, PlacementOf(window));
}

void RestoreWindowPlacement(const TFEConfig &config, const QString &section, QWidget *window)
{
    if (!window)
        return;
    ApplyPlacement(window, config.RestoreWindowPlacement(section, PlacementOf(window)));
}
