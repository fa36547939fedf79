// What the editors and the project get of the tags subsystem: private tag stores, single-file
// runs of the tags tool, the merge into the project's store, and the project's own store and
// whole-project run, and the vendor store of a Composer project, tagged in the background.
#pragma once

#include "editor/editorfactory.h"
#include "tags/tagmanager.h"

#include <memory>

class TFEConfig;
class TProjectProp;
class TVendorTagRun;

class TAppTagging : public IEditorTagging {
public:
    explicit TAppTagging(const TFEConfig *config);
    ~TAppTagging() override;

    // Gives the project its store and its whole-project run.
    void AttachProject(TProjectProp *project);
    // The project's store as a reader needs it: a tag file still loading is waited for.
    static TTagManager *ProjectStore(TProjectProp *project);
    // The store object itself, whatever it holds yet (for telling it apart from others).
    static TTagManager *ProjectStoreNoWait(TProjectProp *project);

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

    // The tags of the Composer packages the open project depends on (empty without them).
    TTagManager &VendorStore() { return m_vendorStore; }
    const TTagManager &VendorStore() const { return m_vendorStore; }
    // Reports the vendor run's progress and the store's changes.
    TVendorTagRun *VendorRun() const { return m_vendorRun.get(); }
    // Starts tagging the open project's vendor packages, unless the same installed.json was
    // taken up already; the store holds at once what was tagged before. False when the
    // project has no Composer root (the store is then empty).
    bool UpdateVendorTags(TProjectProp *project);
    // Stops a run and empties the store (the project closed).
    void DropVendorTags();
    // The directory beside the project where the vendor packages' tag files are kept.
    static QString VendorCacheDir(const TProjectProp *project);

private:
    const TFEConfig *m_config;
    TProjectTaggingRun m_projectRun;
    TTagManager m_vendorStore;
    std::unique_ptr<TVendorTagRun> m_vendorRun;
    QString m_vendorFor; // the installed.json taken up, with its time stamp
};
