// TEditorFactory, the one object that creates editors (a tab page, its window and the document)
// in the main window's page control, keeps them in creation order and works over all of them.
// It also holds what the editors need from the rest of the program: the settings store, the
// project, and the hooks through which the tags and help parts (which sit beside the
// editor library, not below it) are reached.
#pragma once

#include "common/editappintfs.h"
#include "feutils/feutils.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class TEditor;
class TFEConfig;
class TProjectProp;

// A run of the tags tool over one file going on while the editor does not wait; destroying it
// ends the run.
class ITagFileJob {
public:
    virtual ~ITagFileJob() = default;
    // After the run: fills store as TagFile would have; true when errors were reported.
    virtual bool Finish(TTagManager *store, const QString &reportAs, TErrorTable &errors) = 0;
};

// Whether the project's tags of a file could be taken, and whether the tool had found an error.
enum class TTagCopy { None, Clean, Error };

// What the editors need of the tags subsystem; the application supplies it. Without it editors
// have no private tag store and tag nothing.
class IEditorTagging {
public:
    virtual ~IEditorTagging() = default;
    virtual TTagManager *CreateTagStore() = 0;
    virtual void FreeTagStore(TTagManager *store) = 0;
    virtual void ClearTagStore(TTagManager *store) = 0;
    // Tags fileName into store, reporting the tags under reportAs. True when the tool reported
    // errors, which then fill errors (line and message per file).
    virtual bool TagFile(TTagManager *store, const QString &fileName, const QString &reportAs,
                         bool php5, bool showProgress, TErrorTable &errors) = 0;
    // Replaces the project's tags of the file by those in store.
    virtual void ReplaceFileTags(TProjectProp *project, const QString &filePath,
                                 TTagManager *store) = 0;
    // The project asks for a full tagging run (or has no tags yet).
    virtual bool ProjectNeedsFullTagging(TProjectProp *project) = 0;
    virtual void TagProject(TProjectProp *project) = 0;
    // Fills store with the project's tags of the file when they describe it as it is on disk
    // (errors then gets the error the tool reported for it). None: the tool must run.
    virtual TTagCopy CopyCurrentTags(TProjectProp *, const QString &, bool, TTagManager *,
                                     TErrorTable &)
    {
        return TTagCopy::None;
    }
    // The project's tags of the file, just replaced, describe it at this size and time.
    virtual void StampFileTags(TProjectProp *, const QString &, qint64, qint64) {}
    // Whether StartTagFile runs the tool in the background; when not, an editor tags at once.
    virtual bool TagsInBackground() const { return false; }
    // Starts a run that does not block; finished comes later. Null: run TagFile instead.
    virtual std::unique_ptr<ITagFileJob> StartTagFile(const QString &, bool, std::function<void()>)
    {
        return nullptr;
    }
};

class TEditorFactory : public QObject, public IEditorFactory {
    Q_OBJECT
public:
    TEditorFactory();
    ~TEditorFactory() override;

    // Creates the factory and puts it into the factory slot.
    static std::shared_ptr<TEditorFactory> Install();

    // IEditorFactory
    bool CanCloseAll() override;
    void CloseAll() override;
    void DiscardAll() override;
    bool AnyModified() override;
    void SaveAll(bool ask) override;
    IEditorPtr CreateEditor(QTabWidget *pages) override;
    int GetEditorCount() override;
    IEditorPtr GetEditor(int index) override;
    IEditorPtr FindEditor(const QString &filePath) override;
    void LockAllForDebugging() override;
    void UnlockAllAfterDebugging() override;
    void SetDropFilesHandler(TDropFilesHandler handler) override;
    TDropFilesHandler GetDropFilesHandler() override;
    void RemoveEditor(IEditor *editor) override;

    // The rest of the program, as the editors reach it. None is owned; all may be null.
    void SetConfig(TFEConfig *config) { m_config = config; }
    TFEConfig *Config() const { return m_config; }
    void SetProject(TProjectProp *project) { m_project = project; }
    TProjectProp *Project() const { return m_project; }
    void SetTagging(IEditorTagging *tagging) { m_tagging = tagging; }
    IEditorTagging *Tagging() const { return m_tagging; }
    // Runs the help lookup for a word (F1 in an editor).
    void SetHelpLookup(std::function<void(const QString &word)> lookup) { m_help = std::move(lookup); }
    const std::function<void(const QString &)> &HelpLookup() const { return m_help; }
    // Told when an editor's tags arrived after its file was opened (tagged in the background).
    void SetTagsArrived(std::function<void()> arrived) { m_tagsArrived = std::move(arrived); }
    const std::function<void()> &TagsArrived() const { return m_tagsArrived; }

    // Untitled numbers when no commands module exists (tools and benchmarks).
    int AllocUntitledNumber();
    void ReleaseUntitledNumber(int n);

private:
    QList<std::shared_ptr<TEditor>> m_editors;
    TDropFilesHandler m_dropHandler;
    TFEConfig *m_config = nullptr;
    TProjectProp *m_project = nullptr;
    IEditorTagging *m_tagging = nullptr;
    std::function<void(const QString &)> m_help;
    std::function<void()> m_tagsArrived;
    QList<int> m_untitled;
};
