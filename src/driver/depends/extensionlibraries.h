// The PHP extensions a built program loads by its configuration ("extension" and
// "zend_extension" settings) as files, and the shared libraries those files need, so that a
// deployment can copy them with the program.
#pragma once

#include "dlldependencies.h"

#include <QString>
#include <QStringList>

// The file PHP loads for an extension setting: a path as it stands (a relative one counts from
// extensionDir), or a bare name in extensionDir, where "curl" also means "curl.so".
QString ExtensionFile(const QString &setting, const QString &extensionDir);

// Fills output (emptied first) with the libraries the extension files need, each once, in the
// order ListDllDependencies gives them, file by file; base system libraries left out.
void ListExtensionDependencies(const QStringList &extensionFiles, QStringList &output,
                               const TDependencyEnvironment &env = TDependencyEnvironment::Of());
