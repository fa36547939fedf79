// Associating the project file extensions with the launcher, so the desktop opens projects in
// the IDE. The desktop integration fills this in; until it does, start-up registers nothing.
#pragma once

#include <QString>
#include <QStringList>

class IFileTypeRegistry {
public:
    virtual ~IFileTypeRegistry() = default;
    // extension without its dot; true when the association was written.
    virtual bool RegisterFileType(const QString &extension) = 0;
    // Removes the association; true when it was removed.
    virtual bool UnregisterFileType(const QString &extension) { return false; }
};

// The installed registry (not owned); null while none is.
IFileTypeRegistry *FileTypeRegistry();
void SetFileTypeRegistry(IFileTypeRegistry *registry);
// The Options dialog's Associate and Disassociate: every extension through the registry,
// with a warning when there is none or an extension could not be (dis)associated.
void AssociateFileTypes(const QStringList &extensions, bool associate);
