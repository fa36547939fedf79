// Associating the project file extensions with the launcher, so the desktop opens projects in
// the IDE. The desktop integration fills this in; until it does, start-up registers nothing.
#pragma once

#include <QString>

class IFileTypeRegistry {
public:
    virtual ~IFileTypeRegistry() = default;
    // extension without its dot; true when the association was written.
    virtual bool RegisterFileType(const QString &extension) = 0;
};

// The installed registry (not owned); null while none is.
IFileTypeRegistry *FileTypeRegistry();
void SetFileTypeRegistry(IFileTypeRegistry *registry);
