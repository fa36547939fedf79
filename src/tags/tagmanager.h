// The in-memory tag store: tag records in a block-grown array whose positions never move,
// a name index and a key index, parent links from members to their classes, the tag-file
// reader, the runs of the tags tool that fill a store, and the completion and lookup queries.
#pragma once

#include "feutils/feutils.h"
#include "project/projecttags.h"
#include "sourcetag.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <vector>

class TFEConfig;

QV_DECLARE_EXCEPTION(ETagAssertion, Exception)

// One entry of a name chain: a tag's position and kind.
struct TTagNode {
    int position;
    TTagKind kind;
};

// Name key to the chain of tags of that name, in ascending position order. Nothing ever
// iterates it, so it is a plain growing hash: a store of 200,000 tags must index in
// milliseconds, which 128 fixed buckets could not do.
class TTagHash {
public:
    // False (after the "internal error: bad tag hash" message) when the key exists already.
    bool Add(const QString &key, TTagNode node);
    void Remove(const QString &key);
    std::vector<TTagNode> *Chain(const QString &key);
    const std::vector<TTagNode> *Chain(const QString &key) const;
    void Clear() { m_chains.clear(); }
    int Count() const { return int(m_chains.size()); }

private:
    QHash<QString, std::vector<TTagNode>> m_chains;
};

class TTagManager : public IProjectTagStore {
public:
    static constexpr int BlockSize = 512;
    static constexpr int ProgressThreshold = 1000;

    TTagManager();

    // Settings the tagging runs read (tool path, tagging switch, PHP extensions); not owned.
    void SetConfig(const TFEConfig *config) { m_config = config; }
    const TFEConfig *Config() const { return m_config; }

    // IProjectTagStore
    void Clear() override;
    void LoadTagFile(const QString &fileName, const QString &baseDir) override;
    int Count() const override { return m_count; }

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

    const TSourceTag &Tags(int position) const { return m_tags[size_t(position)]; }
    int Capacity() const { return int(m_tags.size()); }
    const QQueue<int> &FreeSlots() const { return m_freeSlots; }
    // The name key of a tag name: upper case, one leading "$" dropped.
    static QString NameKey(const QString &name);

    // Queries of completion and lookup.
    void FillClasses(TCompletionList &list) const;
    void FillAllMembers(TCompletionList &list) const;
    void ClassChain(const QString &className, QStringList &chain) const;
    void FillClassMembers(const QString &className, TCompletionList &list) const;
    void FindEnclosing(const QString &fileName, int line, TSourceTag &out) const;
    // Positions of a class and its ancestors; a qualified name picks its namespace.
    std::vector<int> ChainPositions(const QString &className) const;

    // Runs of the tags tool. Both return true when error lines were recognised.
    bool TagProject(const QString &makeFile, const QString &projectDir, TErrorTable &errors,
                    const QString &tagsFile);
    bool TagFile(const QString &fileName, int langFlag, TErrorTable &errors, bool showProgress,
                 const QString &realFileName = QString());
    static void ProjectTagProgress(const QString &line);

private:
    int AppendSlot();
    void Check(bool condition, const char *what) const;

    std::vector<TSourceTag> m_tags;
    int m_count = 0;
    QQueue<int> m_freeSlots;
    TTagHash m_nameIndex;
    QHash<QString, int> m_keyIndex;
    // Upper-case scope to the positions of its methods and variables, ascending: lets the
    // member list of one class skip the rest of the store.
    QHash<QString, std::vector<int>> m_scopeIndex;
    // Upper-case scope to every tag naming it (any kind), ascending: the tags whose parent
    // link changes when a class of that name comes or goes.
    QHash<QString, std::vector<int>> m_scopeUsers;

    // Index upkeep for one position, equal in effect to a full rebuild.
    int AddTagAt(const TSourceTag &tag);
    void IndexOne(int position);
    void UnindexOne(int position);
    // The class a tag's Scope names: a qualified scope names its namespace; a member's plain
    // scope is its class in the member's own namespace.
    int ParentOf(const TSourceTag &tag) const;
    // The class a name means: a qualified name, or a plain one in namespace ns (any namespace
    // with anyNamespace), is a class of that namespace, else one of the global namespace (tag
    // files that carry no namespaces), else a class tag named by the whole qualified name.
    int ResolveClass(const QString &name, const QString &ns, bool anyNamespace) const;

    const TFEConfig *m_config = nullptr;
    bool m_indexValid = true; // false after AddTag or RemoveTag until the next rebuild
};

// The project's whole-project run, handed to the project model: it tags into the tag file
// through a scratch store with the given settings.
class TProjectTaggingRun : public ITaggingRun {
public:
    explicit TProjectTaggingRun(const TFEConfig *config) : m_config(config) {}
    bool Run(const QString &makeFile, const QString &workingDir, TErrorTable &errors,
             const QString &tagsFile) override;

private:
    const TFEConfig *m_config;
};
