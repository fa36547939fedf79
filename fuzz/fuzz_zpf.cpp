// The legacy project reader (.zpf): a mutated file opened as the user opens a project, and
// read as a required project of another.
#include "fuzzsupport.h"

#include "project/projectprop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    const QString path = WriteScratch(QStringLiteral("p.zpf"), data, size);
    TProjectProp::ReadLinkedLegacyProject(path);
    TProjectProp project;
    if (!project.OpenProject(path))
        return 0;
    QStringList list;
    project.GetFileList(list);
    for (const QString &name : list) {
        project.GetFileLineOrDefault(name);
        project.FullPath(name);
    }
    project.OutputFileName();
    project.MakeFileName();
    project.CloseProject();
    return 0;
}
