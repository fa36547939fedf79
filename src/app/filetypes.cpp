// The process-wide file-type registry slot.
#include "filetypes.h"

#include "driver/fesystem.h"

namespace {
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

bool TDesktopFileTypes::RegisterFileType(const QString &extension)
{
    return TFESystem::RegisterFileType(extension);
}

bool TDesktopFileTypes::UnregisterFileType(const QString &extension)
{
    return TFESystem::UnregisterFileType(extension);
}
