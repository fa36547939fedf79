// Moves a window's placement between a QWidget and the settings store, so that the main
// window and the debug windows come back where the user left them.
#pragma once

#include "settings/feconfig.h"

#include <QList>
#include <QRect>

class QWidget;

// A main window's design: its size and the sizes of its navigator and output pane.
struct TWindowDesign {
    QSize size;
    int navWidth = 0;
    int outputHeight = 0;
};

// Where a first start puts the main window and how it sizes its panes.
struct TFirstPlacement {
    TWindowPlacement window;
    int navWidth = 0;
    int outputHeight = 0;
};

// The share of the available screen, on each side, that a first start's window takes.
inline constexpr int FirstStartPercent = 80;

// A first start on a screen with the given available area: FirstStartPercent of each side,
// never less than the design where the design fits, centred; the panes keep the design's
// proportions.
TFirstPlacement FirstStartPlacement(const QRect &available, const TWindowDesign &design);
// The placement itself when one of the screens (their available areas) shows enough of it to
// be grabbed; otherwise the same size, cut to fit, centred on the primary screen's area.
TWindowPlacement KeptOnScreen(const TWindowPlacement &placement, const QList<QRect> &screens,
                              const QRect &primary);

// The widget's bounds (its normal bounds while maximized) and whether it is maximized.
TWindowPlacement PlacementOf(const QWidget *window);
// Sets the bounds and, when asked, maximizes; never un-maximizes a window.
void ApplyPlacement(QWidget *window, const TWindowPlacement &placement);

// Writes the window's placement under section and flushes qmtFE.ini (EFileError when it
// cannot). Nothing happens for a null window.
void SaveWindowPlacement(TFEConfig &config, const QString &section, const QWidget *window);
// Applies the stored placement, moved onto the primary screen when it is off every screen;
// nothing happens for a null window.
void RestoreWindowPlacement(const TFEConfig &config, const QString &section, QWidget *window);
// The main window's placement: the stored one as RestoreWindowPlacement applies it, or without
// one the first start's, whose pane sizes go into the store's projectNavWidth and
// outputPageHeight. True when it was a first start.
bool RestoreMainWindowPlacement(TFEConfig &config, const QString &section, QWidget *window,
                                const TWindowDesign &design);
