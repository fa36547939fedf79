// What the editors and the project get of the tags subsystem: private tag stores, single-file
// runs of the tags tool, the merge into the project's store, and the project's own store and
// whole-project run.
#pragma once

#include "editor/editorfactory.h"
#include "tags/tagmanager.h"

class TFEConfig;
class TProjectProp;

class TAppTagging : public IEditorTagging {
public:
    explicit TAppTagging(const TFEConfig *config) : m_config(config), m_projectRun(config) {}

    // Gives the project its store and its whole-project run.
    void AttachProject(TProjectProp *project);
    static TTagManager *ProjectStore(TProjectProp *project);

    TTagManager *CreateTagStore() override;
    void FreeTagStore(TTagManager *store) override;
    void ClearTagStore(TTagManager *store) override;
    bool TagFile(TTagManager *store, const QString &fileName, const QString &reportAs, bool php5,
                 bool showProgress, TErrorTable &errors) override;
    void ReplaceFileTags(TProjectProp *project, const QString &filePath,
                         TTagManager *store) override;
    bool ProjectNeedsFullTagging(TProjectProp *project) override;
    void TagProject(TProjectProp *project) override;
    TTagCopy CopyCurrentTags(TProjectProp *project, const QString &filePath, bool php5,
                             TTagManager *store, TErrorTable &errors) override;
    void StampFileTags(TProjectProp *project, const QString &filePath, qint64 size,
                       qint64 modified) override;
    bool TagsInBackground() const override { return true; }
    std::unique_ptr<ITagFileJob> StartTagFile(const QString &fileName, bool php5,
                                              std::function<void()> finished) override;

private:
    const TFEConfig *m_config;
    TProjectTaggingRun m_projectRun;
};
