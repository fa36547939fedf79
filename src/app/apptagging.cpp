// The tags subsystem handed to editors and the project.
#include "apptagging.h"

#include "project/projectprop.h"

void TAppTagging::AttachProject(TProjectProp *project)
{
    auto store = std::make_unique<TTagManager>();
    store->SetConfig(m_config);
    project->SetTagStore(std::move(store));
    project->SetTaggingRun(&m_projectRun);
}

TTagManager *TAppTagging::ProjectStore(TProjectProp *project)
{
    return project ? static_cast<TTagManager *>(project->projectTags.get()) : nullptr;
}

TTagManager *TAppTagging::CreateTagStore()
{
    auto *store = new TTagManager;
    store->SetConfig(m_config);
    return store;
}

void TAppTagging::FreeTagStore(TTagManager *store)
{
    delete store;
}

void TAppTagging::ClearTagStore(TTagManager *store)
{
    if (store)
        store->Clear();
}

bool TAppTagging::TagFile(TTagManager *store, const QString &fileName, const QString &reportAs,
                          bool php5, bool showProgress, TErrorTable &errors)
{
    // The real name is forced only for a copy; a file tagged from disk names itself.
    const QString forced = reportAs == fileName ? QString() : reportAs;
    return store && store->TagFile(fileName, php5 ? 1 : 0, errors, showProgress, forced);
}

void TAppTagging::ReplaceFileTags(TProjectProp *project, const QString &filePath,
                                  TTagManager *store)
{
    TTagManager *projectStore = ProjectStore(project);
    if (projectStore && store && project->isOpen)
        projectStore->ReplaceFileTags(filePath, *store);
}

bool TAppTagging::ProjectNeedsFullTagging(TProjectProp *project)
{
    TTagManager *projectStore = ProjectStore(project);
    return project && project->isOpen && projectStore && projectStore->Count() == 0;
}

void TAppTagging::TagProject(TProjectProp *project)
{
    if (project && project->isOpen)
        project->TagProject(true);
}
