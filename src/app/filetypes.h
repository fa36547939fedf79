// Associating file extensions with the launcher, so the desktop opens projects and sources in
// the IDE. Start-up registers the project extensions through the installed registry, the
// options dialog any extension on request; without a registry installed nothing is written.
#pragma once

#include <QString>
#include <QStringList>

class IFileTypeRegistry {
public:
    virtual ~IFileTypeRegistry() = default;
    // extension without its dot; true when the association was written.
    virtual bool RegisterFileType(const QString &extension) = 0;
    // true when an association was there and is removed (a registry that writes nothing has
    // nothing to remove).
    virtual bool UnregisterFileType(const QString &extension)
    {
        (void)extension;
        return false;
    }
};

// The installed registry (not owned); null while none is.
IFileTypeRegistry *FileTypeRegistry();
void SetFileTypeRegistry(IFileTypeRegistry *registry);
// The Options dialog's Associate and Disassociate: every extension through the registry,
// with a warning when there is none or an extension could not be (dis)associated.
void AssociateFileTypes(const QStringList &extensions, bool associate);

// The user's desktop (shared MIME info and desktop entries pointing at the launcher).
class TDesktopFileTypes : public IFileTypeRegistry {
public:
    bool RegisterFileType(const QString &extension) override;
    bool UnregisterFileType(const QString &extension) override;
};
