// Where the compiler installation, and with it the IDE's settings files, live.
#pragma once

#include <QString>

// The installation root, always ending with the path delimiter and never empty: the
// environment variable QUORVANT_ROOT, else the user setting "2.1/root" of the
// Quorvant/Compiler settings, else the directory of the running executable.
QString GetInstallRoot();
