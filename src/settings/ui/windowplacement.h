// Moves a window's placement between a QWidget and the settings store, so that the main
// window and the debug windows come back where the user left them.
#pragma once

#include "settings/feconfig.h"

class QWidget;

// The widget's bounds (its normal bounds while maximized) and whether it is maximized.
TWindowPlacement PlacementOf(const QWidget *window);
// Sets the bounds and, when asked, maximizes; never un-maximizes a window.
void ApplyPlacement(QWidget *window, const TWindowPlacement &placement);

// Writes the window's placement under section and flushes qmtFE.ini (EFileError when it
// cannot). Nothing happens for a null window.
void SaveWindowPlacement(TFEConfig &config, const QString &section, const QWidget *window);
// Applies the stored placement; nothing happens for a null window.
void RestoreWindowPlacement(const TFEConfig &config, const QString &section, QWidget *window);
