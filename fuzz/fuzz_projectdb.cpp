// The project database opener: a mutated SQLite file in the scratch directory, opened as the
// user opens a project, then read-only as the required project of another.
#include "fuzzsupport.h"

#include "project/projectprop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    // A journal left by an earlier input would make this one's outcome depend on it.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(ScratchDir() + QStringLiteral("/p.qvdb") + QLatin1String(suffix));
    const QString path = WriteScratch(QStringLiteral("p.qvdb"), data, size);
    {
        TProjectProp project;
        if (project.OpenProject(path)) {
            QStringList list;
            project.GetFileList(list);
            for (const QString &name : list)
                project.GetFileLineOrDefault(name);
            project.OutputFileName();
        }
        project.CloseProject();
    }
    TProjectProp owner;
    owner.linkedProjects = QStringList{path};
    owner.ResolveLinkedProjects();
    return 0;
}
