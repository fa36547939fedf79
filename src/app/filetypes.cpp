// The process-wide file-type registry slot.
#include "filetypes.h"

#include "common/userdialogs.h"

namespace {
// The registry is set from outside and never deleted here. It stays null until SetFileTypeRegistry
// is called.
IFileTypeRegistry *g_registry = nullptr;
} // namespace

IFileTypeRegistry *FileTypeRegistry()
{
    return g_registry;
}

void SetFileTypeRegistry(IFileTypeRegistry *registry)
{
    g_registry = registry;
}

void AssociateFileTypes(const QStringList &extensions, bool associate)
{
    IFileTypeRegistry *registry = FileTypeRegistry();
    if (!registry) {
        ShowWarning(QStringLiteral("File association is not available: the desktop integration "
                                   "is not installed."));
        return;
    }
    QStringList failed;
    for (const QString &ext : extensions) {
        // A registry that does not override UnregisterFileType reports every extension as failed
        // when disassociating.
        const bool done = associate ? registry->RegisterFileType(ext)
                                    : registry->UnregisterFileType(ext);
        // Failures are gathered so that one warning lists them all, for example "These file types
        // could not be associated: php, inc".
        if (!done)
            failed << ext;
    }
    if (!failed.isEmpty()) {
        ShowWarning((associate ? QStringLiteral("These file types could not be associated: ")
                               : QStringLiteral("These file types could not be disassociated: "))
                    + failed.join(QStringLiteral(", ")));
    }
}
