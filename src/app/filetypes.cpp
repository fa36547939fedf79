// The process-wide file-type registry slot.
#include "filetypes.h"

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
