// The program's title and version, and the names of the tips that features ask for: what the
// splash, the about box and the features need of the shell without reaching its window.
#pragma once

#include <QString>

inline constexpr const char *AppTitle = "Quorvant Compiler Studio";

// "2.1.0-beta"
inline QString AppVersion()
{
    return QStringLiteral("%1.%2.%3-beta").arg(2).arg(1).arg(0);
}

// Tip names of the tips table.
namespace Tips {
inline constexpr const char *DepWarning = "depWarning";
inline constexpr const char *ClassPropose = "classPropose";
inline constexpr const char *NeedMainToDebug = "needMainToDebug";
inline constexpr const char *DebugUnavail = "debugUnavail";
} // namespace Tips
