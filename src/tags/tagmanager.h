// The in-memory tag store: packed tag records whose positions never move, their texts kept
// once in a pool, a name index and a key index, parent links from members to their classes,
// the tag-file reader, the runs of the tags tool that fill a store, and the completion and
// lookup queries.
#pragma once

#include "feutils/feutils.h"
#include "project/projecttags.h"
#include "sourcetag.h"
#include "tagstrings.h"

#include <QHash>
#include <QList>
#include <QProcess>
#include <QQueue>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TFEConfig;

// Which members a list shows: the class the code is written in (qualified, empty outside any
// class) decides what is visible; a "::" list shows statics and constants (and instance
// methods too for self::, static:: and parent:: inside a method).
struct TMemberFilter {
    QString viewer;
    // The viewer is not in the store but derives from the class asked for (its parent lies in
    // another store): protected members are visible, private ones not.
    bool inherited = false;
    bool statics = false;
    bool instanceMethods = false;
};

QV_DECLARE_EXCEPTION(ETagAssertion, Exception)

class TTagManager : public IProjectTagStore {
public:
    static constexpr int BlockSize = 512;
    static constexpr int ProgressThreshold = 1000;

    TTagManager();
    ~TTagManager() override;
    // A copy holds the contents only; a load under way stays with the store that began it.
    TTagManager(const TTagManager &) = default;
    TTagManager &operator=(const TTagManager &) = default;

    // Settings the tagging runs read (tool path, tagging switch, PHP extensions); not owned.
    void SetConfig(const TFEConfig *config) { m_config = config; }
    const TFEConfig *Config() const { return m_config; }

    // IProjectTagStore
    void Clear() override;
    void LoadTagFile(const QString &fileName, const QString &baseDir) override;
    int Count() const override { return m_count; }
    // The file is read into a store of its own on another thread; this store keeps what it
    // holds until that one is done, then takes its contents over on this thread (from the
    // event loop, or in WaitForLoad) and arrived runs. Clear, another load or the store's end
    // drop a load under way. Any change of the store waits for it first.
    void LoadTagFileInBackground(const QString &fileName, const QString &baseDir,
                                 std::function<void()> arrived) override;
    // The same with several files, each with its base directory, read in order into one store
    // whose indexes are built once at the end; the store's contents are replaced by them.
    void LoadTagFilesInBackground(const QList<std::pair<QString, QString>> &files,
                                  std::function<void()> arrived);
    bool Loading() const override { return bool(m_pending); }
    // Takes in a background load now, waiting for it to end; arrived follows from the loop.
    void WaitForLoad();
    // Forgets a load under way: the store keeps what it holds and arrived is not called.
    void DropLoad();

    void ParseTags(QStringList &lines, const QString &baseDir, const QString &forcedFileName);
    void AddTag(const TSourceTag &tag);
    void RemoveTag(int position);
    // Replaces one file's tags and keeps the indexes as a full rebuild would leave them, in
    // time proportional to the file's tags (and the tags that name its classes).
    void ReplaceFileTags(const QString &fileName, const TTagManager &source);
    void RebuildIndex();
    bool IsTag(int position) const;
    int IndexOfKey(const QString &key) const;
    bool Find(const QString &name, TTagKinds kinds, TTagResults &results) const;

    // A copy of the record at a position (an empty one outside the store). Records are kept
    // packed, so loops over many tags read single fields through the accessors below.
    TSourceTag Tags(int position) const;
    TTagKind KindAt(int position) const { return m_recs[size_t(position)].kind; }
    int ParentAt(int position) const { return m_recs[size_t(position)].parent; }
    int LineAt(int position) const { return m_recs[size_t(position)].line; }
    QStringView NameAt(int position) const { return m_text.View(m_recs[size_t(position)].name); }
    QStringView ParamsAt(int position) const
    {
        return m_text.View(m_recs[size_t(position)].params);
    }
    QStringView ScopeAt(int position) const
    {
        return m_text.View(m_recs[size_t(position)].scope);
    }
    QStringView TypeAt(int position) const { return m_text.View(m_recs[size_t(position)].type); }
    QStringView NamespaceAt(int position) const
    {
        return m_text.View(m_recs[size_t(position)].ns);
    }
    QStringView SummaryAt(int position) const
    {
        return m_text.View(m_recs[size_t(position)].summary);
    }
    const QString &FileNameAt(int position) const
    {
        return m_files[m_recs[size_t(position)].file].name;
    }
    const QString &RelFileNameAt(int position) const
    {
        return m_files[m_recs[size_t(position)].file].rel;
    }
    QString KeyAt(int position) const;
    int Capacity() const { return m_capacity; }
    const QQueue<int> &FreeSlots() const { return m_freeSlots; }
    // Counts every change of the records, so a view built from them can tell it is stale.
    quint64 Generation() const { return m_generation; }
    // The name key of a tag name: upper case, one leading "$" dropped.
    static QString NameKey(const QString &name);

    // Queries of completion and lookup.
    void FillClasses(TCompletionList &list) const;
    void FillAllMembers(TCompletionList &list) const;
    void ClassChain(const QString &className, QStringList &chain) const;
    void FillClassMembers(const QString &className, TCompletionList &list) const;
    // The members a place in the code may use: with "::" the static ones and constants, with
    // "->" the methods and instance properties, each as visible from the viewer class.
    void FillClassMembers(const QString &className, const TMemberFilter &filter,
                          TCompletionList &list) const;
    void FindEnclosing(const QString &fileName, int line, TSourceTag &out) const;
    // Positions of a class and where PHP looks for its members, nearest first: the class and
    // its traits, each ancestor with its traits, then the interfaces of them all (with their
    // own parents). A qualified name picks its namespace.
    std::vector<int> ChainPositions(const QString &className) const;
    // The class and its ancestors only.
    std::vector<int> ParentPositions(const QString &className) const;

    // Which state on disk a file's tags describe, so that an editor opened on an unchanged
    // file takes them from here instead of running the tool. Tags loaded from a tag file
    // describe the files older than it; after ReplaceFileTags only a stamp says.
    void SetFileStamp(const QString &fileName, qint64 size, qint64 modified);
    // The file is as its tags here describe it: it matches its stamp, or (never replaced
    // here) it is older than tagFile, which this store loaded.
    bool HoldsCurrentTags(const QString &fileName, const QString &tagFile) const;
    // The syntax error the project run reported for a file, as its tag file recorded it.
    bool FileError(const QString &fileName, TErrorData &error) const;
    // This store gets the tags of fileName that source holds, as a run over that file alone
    // would have given them.
    void CopyFileTags(const QString &fileName, const TTagManager &source);

    // Runs of the tags tool. Both return true when error lines were recognised.
    bool TagProject(const QString &makeFile, const QString &projectDir, TErrorTable &errors,
                    const QString &tagsFile);
    // Tags only the changed files (names as the makefile lists them) and puts their tags and
    // errors in place of the old ones in tagsFile; the other files' lines stay as they were.
    bool UpdateProjectTags(const QString &projectDir, const QStringList &changed,
                           TErrorTable &errors, const QString &tagsFile);
    bool TagFile(const QString &fileName, int langFlag, TErrorTable &errors, bool showProgress,
                 const QString &realFileName = QString());
    static void ProjectTagProgress(const QString &line);
    // What TagFile does with the lines of a run: errors recognised (or shown), tags parsed.
    bool TakeFileRun(const QStringList &outLines, const QStringList &errLines,
                     TErrorTable &errors, const QString &realFileName);
    // The line a tag file carries for a file the project run found a syntax error in.
    static constexpr const char *ErrorLineMark = "!_QV_SYNTAX_ERROR";

private:
    // One tag, packed: texts are ids of the text pool, the file an index of m_files.
    struct TRecord {
        uint32_t name = 0, params = 0, scope = 0, type = 0, ns = 0;
        uint32_t summary = 0;
        uint32_t links = 0; // traits ";" interfaces, empty for most tags
        uint32_t file = 0;
        int32_t line = 0, endLine = 0, parent = -1;
        TTagKind kind = tagNone;
        uint8_t access = tagPublic;
        bool isStatic = false;
    };
    // A file once per store, its two spellings ready to hand out without copying.
    struct TFile {
        uint32_t nameId = 0;
        QString name, rel;
    };
    // The state of one parse: the file of the previous line, the bad lines so far.
    struct TParse;
    // A load on another thread, shared with it until it has ended.
    struct TPendingLoad;

    // Messages of a parse: shown, or kept for the thread that shows them.
    void Say(const QString &text);
    void TakeLoad(bool fromWait);
    // A change waits for a background load, so that it applies to what was loaded.
    void Settle()
    {
        if (m_pending)
            WaitForLoad();
    }

    int AppendSlot();
    void Check(bool condition, const char *what) const;
    // False when the line stopped the parse (the store is then cleared).
    bool ParseLine(QStringView line, int lineNo, TParse &parse);
    void ParseBegin(TParse &parse, int lines, const QString &baseDir,
                    const QString &forcedFileName);
    void ParseEnd(TParse &parse);
    // A record of another store, its texts taken into this one's pool.
    TRecord Import(const TTagManager &source, const TRecord &rec);
    uint32_t FileIndex(const QString &name, const QString &rel);
    TRecord RecordOf(const TSourceTag &tag);
    int AddTagAt(const TRecord &rec);

    // Index upkeep for one position, equal in effect to a full rebuild.
    void IndexOne(int position);
    void UnindexOne(int position);
    uint32_t NameKeyId(uint32_t nameId);
    uint32_t ScopeKeyId(uint32_t scopeId);
    // The class a tag's Scope names: a qualified scope names its namespace; a member's plain
    // scope is its class in the member's own namespace.
    int ParentOf(const TRecord &rec) const;
    // The class a name means: a qualified name, or a plain one in namespace ns (any namespace
    // with anyNamespace), is a class of that namespace, else one of the global namespace (tag
    // files that carry no namespaces), else a class tag named by the whole qualified name.
    int ResolveClass(QStringView name, QStringView ns, bool anyNamespace) const;
    int FirstOfKey(QStringView key) const;
    // The classes a class tag's traits (or interfaces) name, in order.
    void LinkedClasses(int position, bool interfaces, std::vector<int> &out) const;
    std::vector<int> ChainFrom(int start) const;
    void FillMembers(const QString &className, const TMemberFilter *filter,
                     TCompletionList &list) const;
    // keepDollar: a "::" list inserts a static property with its "$".
    void AppendSorted(std::vector<int> &positions, bool withScope, TCompletionList &list,
                      bool keepDollar = false) const;
    uint32_t KeyHash(const TRecord &rec) const;
    bool SameKey(const TRecord &a, const TRecord &b) const;
    void KeyInsert(int position);
    void KeyErase(int position);
    void KeyRehash(size_t size);

    std::vector<TRecord> m_recs;
    std::vector<int32_t> m_nameNext;  // next position of the same name key, ascending
    std::vector<int32_t> m_scopeNext; // next position naming the same scope key, ascending
    int m_count = 0;
    int m_capacity = BlockSize;
    QQueue<int> m_freeSlots;
    TTagStrings m_text;
    std::vector<TFile> m_files;
    QHash<quint64, uint32_t> m_fileIds; // (name id, relative name id) to m_files index
    // Key index: open addressing over positions (-1 free, -2 deleted) with their key hashes.
    struct TKeySlot {
        int32_t position = -1;
        uint32_t hash = 0;
    };
    std::vector<TKeySlot> m_keys;
    size_t m_keysUsed = 0;
    uint32_t m_parens = 0; // "()"
    quint64 m_generation = 0;
    QString m_scratch; // a key being made

    // Files whose tags were replaced since the load: their stamp (size -1: none).
    struct TStamp {
        qint64 size = -1, modified = -1;
    };
    QHash<QString, TStamp> m_stamps;
    QHash<QString, qint64> m_loadedTagFiles; // tag file -> its time when loaded (ms)
    QHash<QString, TErrorData> m_fileErrors;

    const TFEConfig *m_config = nullptr;
    // A load under way, never copied: an assignment drops the target's own.
    class TLoadSlot {
    public:
        TLoadSlot() = default;
        TLoadSlot(const TLoadSlot &) {}
        TLoadSlot &operator=(const TLoadSlot &)
        {
            Drop();
            return *this;
        }
        ~TLoadSlot() { Drop(); }
        void Drop();
        explicit operator bool() const { return m_load != nullptr; }
        TPendingLoad *operator->() const { return m_load.get(); }
        std::shared_ptr<TPendingLoad> m_load;
    };
    TLoadSlot m_pending;
    QStringList *m_deferredMessages = nullptr; // set while loading on another thread
    bool m_deferIndex = false; // set while several files load: one index build at the end
    bool m_indexValid = true; // false after AddTag or RemoveTag until the next rebuild
    // Whether any tag said "access" or "static": tag files written before the tool did are
    // listed without those filters.
    bool m_modifiers = false;
};

// The project's whole-project run, handed to the project model: it tags into the tag file
// through a scratch store with the given settings.
class TProjectTaggingRun : public ITaggingRun {
public:
    explicit TProjectTaggingRun(const TFEConfig *config) : m_config(config) {}
    bool Run(const QString &makeFile, const QString &workingDir, TErrorTable &errors,
             const QString &tagsFile) override;
    bool Update(const QString &workingDir, const QStringList &changed, TErrorTable &errors,
                const QString &tagsFile) override;

private:
    const TFEConfig *m_config;
};

// A run of the tags tool over one file that does not wait for it: the tool runs while the
// event loop goes on, and finished is called on this thread once it has ended.
class TTagFileJob {
public:
    explicit TTagFileJob(const TFEConfig *config) : m_config(config) {}
    ~TTagFileJob(); // ends a run still going
    TTagFileJob(const TTagFileJob &) = delete;
    TTagFileJob &operator=(const TTagFileJob &) = delete;
    // False when the file is not to be tagged or the tool is not there (TagFile says why).
    bool Start(const QString &fileName, int langFlag, std::function<void()> finished);
    bool Running() const { return m_process && m_process->state() != QProcess::NotRunning; }
    // Fills store as TagFile would have; true when error lines were recognised.
    bool Finish(TTagManager &store, TErrorTable &errors, const QString &realFileName);

private:
    const TFEConfig *m_config;
    std::unique_ptr<QProcess> m_process;
    QString m_commandLine;
    QByteArray m_out, m_err;
};
