// Window placement between widgets and the settings store.
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace
{

// How much of a window a screen must show for its title bar to be grabbed.
constexpr int GrabWidth = 100;
constexpr int GrabHeight = 40;

// Collects each screen's available geometry, which in Qt excludes task bars and docks;
// KeptOnScreen tests a placement against every area in this list.
QList<QRect> AvailableAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

// Gives an empty rectangle when there is no primary screen, and callers treat an empty area as a
// reason to leave the placement alone.
QRect PrimaryArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

TFirstPlacement FirstStartPlacement(const QRect &available, const TWindowDesign &design)
{
    const auto side = [](int avail, int designed) {
        // Example: 1920 available with a 1000 design gives max(1536, 1000) = 1536; a 1600 design
        // gives 1600; a 2000 design does not fit and gets the full 1920.
        const int share = avail * FirstStartPercent / 100;
        return designed <= avail ? qMax(share, designed) : avail;
    };
    const int width = side(available.width(), design.size.width());
    const int height = side(available.height(), design.size.height());
    TFirstPlacement first;
    first.window = {available.left() + (available.width() - width) / 2,
                    available.top() + (available.height() - height) / 2, width, height, false};
    // The pane sizes scale with the window: a 200 navigator in a 1000 wide design becomes 200 *
    // 1536 / 1000 = 307 (integer division). A zero design size keeps the design value and avoids
    // dividing by zero.
    first.navWidth =
        design.size.width() > 0 ? design.navWidth * width / design.size.width() : design.navWidth;
    first.outputHeight = design.size.height() > 0
                             ? design.outputHeight * height / design.size.height()
                             : design.outputHeight;
    return first;
}

TWindowPlacement KeptOnScreen(const TWindowPlacement &placement, const QList<QRect> &screens,
                              const QRect &primary)
{
    const QRect r(placement.left, placement.top, placement.width, placement.height);
    for (const QRect &screen : screens) {
        const QRect seen = screen.intersected(r);
        // The threshold is the smaller of the grab size and the window's own size, so a window
        // only 60 wide counts as seen when all 60 pixels are visible.
        if (seen.width() >= qMin(GrabWidth, r.width()) &&
            seen.height() >= qMin(GrabHeight, r.height()))
            return placement;
    }
    if (primary.isEmpty())
        return placement;
    // No screen shows enough of the window, so it keeps its size, cut to the primary area, and is
    // centred there.
    TWindowPlacement moved = placement;
    moved.width = qMin(placement.width, primary.width());
    moved.height = qMin(placement.height, primary.height());
    moved.left = primary.left() + (primary.width() - moved.width) / 2;
    moved.top = primary.top() + (primary.height() - moved.height) / 2;
    return moved;
}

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
    // Only adds the maximized flag; a window that is already maximized stays maximized when the
    // placement is not.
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
    // The window's current placement goes along as the second argument, and whatever the store
    // returns is moved on screen before it is applied.
    ApplyPlacement(window, KeptOnScreen(config.RestoreWindowPlacement(section, PlacementOf(window)),
                                        AvailableAreas(), PrimaryArea()));
}

bool RestoreMainWindowPlacement(TFEConfig &config, const QString &section, QWidget *window,
                                const TWindowDesign &design)
{
    if (!window)
        return false;
    // A stored placement means this is not a first start, so the pane sizes in the store are left
    // alone.
    if (config.HasWindowPlacement(section)) {
        RestoreWindowPlacement(config, section, window);
        return false;
    }
    const QRect area = PrimaryArea();
    if (area.isEmpty())
        return false;
    const TFirstPlacement first = FirstStartPlacement(area, design);
    TWindowPlacement p = first.window;
    // Only the maximized flag is taken from the store; the bounds are the first start's computed
    // ones.
    p.maximized = config.RestoreWindowPlacement(section, p).maximized;
    ApplyPlacement(window, p);
    // The scaled pane sizes go into the store so that the caller can lay out the navigator and
    // output pane from them.
    config.projectNavWidth = first.navWidth;
    config.outputPageHeight = first.outputHeight;
    return true;
}
