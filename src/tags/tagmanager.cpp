// The tag store proper: blocks of records, free slots, the two indexes, the tag-file grammar.
#include "tagmanager.h"

#include "common/progressdialog.h"
#include "common/userdialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Splits at TAB: empty fields between two TABs count, an empty rest after the last does not.
QStringList SplitFields(QStringView text)
{
    QStringList fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\t')) {
            fields.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    if (start < text.size())
        fields.append(text.mid(start).toString());
    return fields;
}

bool AllDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

TTagKind KindOfLetter(const QString &letter)
{
    if (letter.size() != 1)
        return tagNone;
    switch (letter[0].unicode()) {
    case 'd': return tagDefine;
    case 'c': return tagClass;
    case 'f': return tagFunction;
    case 'm': return tagMethod;
    case 'v': return tagVariable;
    default: return tagNone;
    }
}

// A class name split at its last backslash: the namespace (empty when unqualified) and the
// name key of the short name. A leading backslash is dropped.
void SplitQualified(const QString &name, QString &ns, QString &shortKey, bool &qualified)
{
    QStringView n(name);
    if (n.startsWith(QLatin1Char('\\')))
        n = n.mid(1);
    const qsizetype slash = n.lastIndexOf(QLatin1Char('\\'));
    qualified = slash >= 0;
    ns = qualified ? n.left(slash).toString() : QString();
    shortKey = TTagManager::NameKey(n.mid(slash + 1).toString());
}

// The key under which tags naming a class are filed: the short name's key.
QString ScopeKey(const QString &scope)
{
    QString ns, key;
    bool qualified;
    SplitQualified(scope, ns, key, qualified);
    return key;
}

void Tell(const QString &text)
{
    UserDialogs().MessageBox(TMsgKind::Information, QString(), text, mbOK, mrOK);
}

// The lines of one parse that had a wrong field count: how many, and the first few.
struct TBadLines {
    static constexpr int Shown = 5;
    static constexpr int LineWidth = 200; // of each line shown
    int count = 0;
    int firstLine = 0;
    QStringList firstFields;
    QStringList shown;

    void Add(int lineNo, const QString &line, const QStringList &fields)
    {
        if (count++ == 0) {
            firstLine = lineNo;
            firstFields = fields;
        }
        if (shown.size() < Shown)
            shown << QStringLiteral("line %1: %2").arg(lineNo).arg(line.left(LineWidth));
    }
    QString Message() const
    {
        const QString crlf = QStringLiteral("\r\n");
        QString msg;
        if (count == 1) {
            msg = QStringLiteral("Invalid tag file format [1] on line %1:").arg(firstLine) + crlf;
            for (const QString &f : firstFields)
                msg += f + crlf;
            return msg;
        }
        msg = QStringLiteral("Invalid tag file format [1] on %1 lines, the first %2:")
                  .arg(count)
                  .arg(shown.size())
              + crlf;
        for (const QString &l : shown)
            msg += l + crlf;
        return msg;
    }
};

} // namespace

void TTagHash::Remove(const QString &key)
{
    m_chains.remove(key);
}

bool TTagHash::Add(const QString &key, TTagNode node)
{
    if (m_chains.contains(key)) {
        Tell(QStringLiteral("internal error: bad tag hash"));
        return false;
    }
    m_chains.insert(key, {node});
    return true;
}

std::vector<TTagNode> *TTagHash::Chain(const QString &key)
{
    auto it = m_chains.find(key);
    return it == m_chains.end() ? nullptr : &it.value();
}

const std::vector<TTagNode> *TTagHash::Chain(const QString &key) const
{
    auto it = m_chains.constFind(key);
    return it == m_chains.constEnd() ? nullptr : &it.value();
}

TTagManager::TTagManager()
{
    Clear();
}

void TTagManager::Check(bool condition, const char *what) const
{
    if (!condition)
        throw ETagAssertion(QStringLiteral("Assertion failed in SourceTags: %1")
                                .arg(QLatin1String(what)));
}

void TTagManager::Clear()
{
    m_tags.clear();
    m_tags.resize(BlockSize);
    m_count = 0;
    m_freeSlots.clear();
    m_nameIndex.Clear();
    m_keyIndex.clear();
    m_scopeIndex.clear();
    m_scopeUsers.clear();
    m_indexValid = true; // an empty store is fully indexed
}

QString TTagManager::NameKey(const QString &name)
{
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char('$')))
        key.remove(0, 1);
    return key;
}

int TTagManager::AppendSlot()
{
    if (m_count >= int(m_tags.size()) - 1)
        m_tags.resize(m_tags.size() + BlockSize);
    return m_count++;
}

void TTagManager::LoadTagFile(const QString &fileName, const QString &baseDir)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    QStringList lines;
    for (const QByteArray &raw : file.readAll().split('\n'))
        lines.append(QString::fromUtf8(raw));
    // split() leaves one empty piece after a final line feed; it would be skipped anyway.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    IProgressDialog *progress = ProgressDialog();
    if (progress && lines.size() > ProgressThreshold && !progress->IsVisible()) {
        progress->SetCaption(QStringLiteral("Loading project tags: %1 ...")
                                 .arg(QFileInfo(fileName).fileName()));
        progress->Show();
    }
    ParseTags(lines, baseDir, QString());
    if (progress && progress->IsVisible())
        progress->Hide();
}

void TTagManager::ParseTags(QStringList &lines, const QString &baseDir,
                            const QString &forcedFileName)
{
    Check(forcedFileName.isEmpty() || !IsRelativePath(forcedFileName),
          "forced file name must be absolute");
    IProgressDialog *progress = ProgressDialog();
    if (progress && lines.size() > ProgressThreshold && !progress->IsVisible()) {
        progress->SetCaption(QStringLiteral("Loading project tags..."));
        progress->Show();
    }
    const bool stepping = progress && progress->IsVisible();
    if (stepping)
        progress->SetRange(0, int(lines.size()));
    const QString crlf = QStringLiteral("\r\n");
    auto stop = [&](const QString &message) {
        Tell(message);
        Clear();
        if (progress && progress->IsVisible())
            progress->Hide();
    };
    // Lines with a wrong field count are skipped and reported together at the end: a file
    // damaged throughout must not ask for one answer per line.
    TBadLines bad;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1; // messages count lines as editors do
        if (stepping)
            progress->StepIt();
        QString &line = lines[i];
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('!')))
            continue;
        const qsizetype marker = line.indexOf(QLatin1String(";\""));
        if (marker < 0) {
            stop(QStringLiteral("Invalid tag file format [0] on line %1").arg(lineNo) + crlf
                 + line);
            return;
        }
        const QStringList main = SplitFields(QStringView(line).left(marker));
        const QStringList ext = marker + 3 <= line.size()
            ? SplitFields(QStringView(line).mid(marker + 3)) : QStringList();
        if (main.size() != 3) {
            bad.Add(lineNo, line, main);
            continue;
        }
        TSourceTag &tag = m_tags[size_t(AppendSlot())];
        tag = TSourceTag();
        tag.Name = main[0];
        if (!forcedFileName.isEmpty())
            tag.FileName = forcedFileName;
        else if (IsRelativePath(main[1]) && !baseDir.isEmpty())
            tag.FileName = IncludeTrailingDelimiter(baseDir) + main[1];
        else
            tag.FileName = main[1];
        tag.RelFileName = baseDir.isEmpty() ? tag.FileName : MakeRelativePath(tag.FileName, baseDir);
        if (AllDigits(main[2]))
            tag.Line = main[2].toInt();
        tag.ParentIndex = -1;
        if (ext.isEmpty()) {
            stop(QStringLiteral("Invalid tag file format [2] on line %1 in %2")
                     .arg(lineNo).arg(tag.FileName));
            return;
        }
        tag.Kind = KindOfLetter(ext[0]);
        if (tag.Kind == tagNone) {
            stop(QStringLiteral("Invalid tag file format [3] on line %1 in %2")
                     .arg(lineNo).arg(tag.FileName));
            return;
        }
        tag.Params = QStringLiteral("()");
        for (int f = 1; f < ext.size(); ++f) {
            const QString &field = ext[f];
            const qsizetype colon = field.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QStringView key = QStringView(field).left(colon);
            const QString value = field.mid(colon + 1);
            if (key == u"class" || key == u"inherits")
                tag.Scope = value;
            else if (key == u"parameters")
                tag.Params = value;
            else if (key == u"type")
                tag.Type = value;
            else if (key == u"namespace")
                tag.Namespace = value;
            else if (key == u"end-line")
                tag.EndLine = value.toInt(); // not a number: 0, as for no end line
        }
        // A namespaced tag's key names it qualified: one file may hold a Cart::add in each of
        // two namespaces.
        tag.Key = tag.FileName + QStringLiteral("::") + tag.Scope + QStringLiteral("::")
            + (tag.Namespace.isEmpty() ? tag.Name
                                       : tag.Namespace + QLatin1Char('\\') + tag.Name);
    }
    RebuildIndex();
    if (progress && progress->IsVisible())
        progress->Hide();
    if (bad.count > 0)
        Tell(bad.Message());
}

void TTagManager::AddTag(const TSourceTag &tag)
{
    AddTagAt(tag);
    m_indexValid = false;
}

int TTagManager::AddTagAt(const TSourceTag &tag)
{
    Check(!tag.FileName.isEmpty() && !IsRelativePath(tag.FileName),
          "tag file name must be absolute");
    int position;
    if (!m_freeSlots.isEmpty())
        position = m_freeSlots.dequeue();
    else
        position = AppendSlot();
    m_tags[size_t(position)] = tag;
    return position;
}

void TTagManager::RemoveTag(int position)
{
    if (position < 0 || position >= m_count)
        return;
    m_freeSlots.enqueue(position);
    m_tags[size_t(position)] = TSourceTag();
    m_indexValid = false;
}

namespace {

void InsertSorted(std::vector<int> &v, int position)
{
    v.insert(std::lower_bound(v.begin(), v.end(), position), position);
}

void EraseSorted(std::vector<int> &v, int position)
{
    const auto it = std::lower_bound(v.begin(), v.end(), position);
    if (it != v.end() && *it == position)
        v.erase(it);
}

} // namespace

int TTagManager::ResolveClass(const QString &name, const QString &ns, bool anyNamespace) const
{
    QString qualifier, key;
    bool qualified;
    SplitQualified(name, qualifier, key, qualified);
    const QString &wanted = qualified ? qualifier : ns;
    const bool any = anyNamespace && !qualified;
    int global = -1;
    if (const std::vector<TTagNode> *chain = m_nameIndex.Chain(key)) {
        for (const TTagNode &node : *chain) {
            if (node.kind != tagClass)
                continue;
            const QString &own = m_tags[size_t(node.position)].Namespace;
            if (any || own.compare(wanted, Qt::CaseInsensitive) == 0)
                return node.position;
            if (global < 0 && own.isEmpty())
                global = node.position;
        }
    }
    // Tag files that name a class by its qualified name ("Random\Randomizer").
    if (!any && !wanted.isEmpty())
        if (const std::vector<TTagNode> *chain = m_nameIndex.Chain(wanted.toUpper()
                                                                   + QLatin1Char('\\') + key))
            for (const TTagNode &node : *chain)
                if (node.kind == tagClass)
                    return node.position;
    return global;
}

int TTagManager::ParentOf(const TSourceTag &tag) const
{
    if (tag.Scope.isEmpty())
        return -1;
    // A class's parent is written fully qualified; a member's class shares its namespace.
    return ResolveClass(tag.Scope, tag.Kind == tagClass ? QString() : tag.Namespace, false);
}

void TTagManager::IndexOne(int position)
{
    const TSourceTag &tag = m_tags[size_t(position)];
    const QString key = NameKey(tag.Name);
    if (!key.isEmpty()) {
        if (std::vector<TTagNode> *chain = m_nameIndex.Chain(key)) {
            const auto at = std::lower_bound(chain->begin(), chain->end(), position,
                                             [](const TTagNode &n, int p) { return n.position < p; });
            chain->insert(at, {position, tag.Kind});
        } else {
            m_nameIndex.Add(key, {position, tag.Kind});
        }
    }
    // A later position with the same key wins, as in a full rebuild.
    auto it = m_keyIndex.find(tag.Key);
    if (it == m_keyIndex.end())
        m_keyIndex.insert(tag.Key, position);
    else if (it.value() < position)
        it.value() = position;
    if (!tag.Scope.isEmpty()) {
        const QString scope = ScopeKey(tag.Scope);
        InsertSorted(m_scopeUsers[scope], position);
        if (tag.Kind == tagMethod || tag.Kind == tagVariable)
            InsertSorted(m_scopeIndex[scope], position);
    }
}

void TTagManager::UnindexOne(int position)
{
    const TSourceTag &tag = m_tags[size_t(position)];
    const QString key = NameKey(tag.Name);
    if (std::vector<TTagNode> *chain = m_nameIndex.Chain(key)) {
        const auto at = std::lower_bound(chain->begin(), chain->end(), position,
                                         [](const TTagNode &n, int p) { return n.position < p; });
        if (at != chain->end() && at->position == position)
            chain->erase(at);
        if (chain->empty())
            m_nameIndex.Remove(key);
    }
    // Keys name their file, so every tag sharing this key goes with it.
    auto it = m_keyIndex.find(tag.Key);
    if (it != m_keyIndex.end() && it.value() == position)
        m_keyIndex.erase(it);
    if (!tag.Scope.isEmpty()) {
        const QString scope = ScopeKey(tag.Scope);
        EraseSorted(m_scopeUsers[scope], position);
        EraseSorted(m_scopeIndex[scope], position);
    }
}

void TTagManager::ReplaceFileTags(const QString &fileName, const TTagManager &source)
{
    Check(!fileName.isEmpty() && !IsRelativePath(fileName), "file name must be absolute");
    if (!m_indexValid) {
        for (int i = 0; i < m_count; ++i)
            if (m_tags[size_t(i)].Kind != tagNone && m_tags[size_t(i)].FileName == fileName)
                RemoveTag(i);
        for (int i = 0; i < source.m_count; ++i)
            AddTagAt(source.m_tags[size_t(i)]);
        RebuildIndex();
        return;
    }
    // Class names that come or go change the parent links of the tags naming them.
    QSet<QString> classNames;
    std::vector<int> added;
    for (int i = 0; i < m_count; ++i) {
        const TSourceTag &tag = m_tags[size_t(i)];
        if (tag.Kind == tagNone || tag.FileName != fileName)
            continue;
        if (tag.Kind == tagClass)
            classNames.insert(ScopeKey(tag.Name));
        UnindexOne(i);
        RemoveTag(i);
    }
    m_indexValid = true; // the removals above kept the indexes
    for (int i = 0; i < source.m_count; ++i) {
        const int position = AddTagAt(source.m_tags[size_t(i)]);
        if (m_tags[size_t(position)].Kind == tagNone)
            continue;
        IndexOne(position);
        added.push_back(position);
        if (m_tags[size_t(position)].Kind == tagClass)
            classNames.insert(ScopeKey(m_tags[size_t(position)].Name));
    }
    for (const QString &name : classNames)
        for (int user : m_scopeUsers.value(name))
            m_tags[size_t(user)].ParentIndex = ParentOf(m_tags[size_t(user)]);
    for (int position : added) {
        TSourceTag &tag = m_tags[size_t(position)];
        tag.ParentIndex = ParentOf(tag);
    }
}

void TTagManager::RebuildIndex()
{
    m_indexValid = true;
    m_nameIndex.Clear();
    m_keyIndex.clear();
    m_scopeIndex.clear();
    m_scopeUsers.clear();
    m_keyIndex.reserve(m_count);
    for (int i = 0; i < m_count; ++i) {
        const TSourceTag &tag = m_tags[size_t(i)];
        if (tag.Kind == tagNone)
            continue;
        const QString key = NameKey(tag.Name);
        if (!key.isEmpty()) {
            if (std::vector<TTagNode> *chain = m_nameIndex.Chain(key))
                chain->push_back({i, tag.Kind});
            else
                m_nameIndex.Add(key, {i, tag.Kind});
        }
        m_keyIndex.insert(tag.Key, i);
        if (!tag.Scope.isEmpty()) {
            const QString scope = ScopeKey(tag.Scope);
            m_scopeUsers[scope].push_back(i);
            if (tag.Kind == tagMethod || tag.Kind == tagVariable)
                m_scopeIndex[scope].push_back(i);
        }
    }
    for (int i = 0; i < m_count; ++i) {
        TSourceTag &tag = m_tags[size_t(i)];
        if (tag.Kind == tagNone || tag.Scope.isEmpty())
            continue;
        tag.ParentIndex = ParentOf(tag);
    }
}

bool TTagManager::IsTag(int position) const
{
    return position >= 0 && position < m_count && m_tags[size_t(position)].Kind != tagNone
        && m_tags[size_t(position)].Kind != tagAny;
}

int TTagManager::IndexOfKey(const QString &key) const
{
    return m_keyIndex.value(key, -1);
}

bool TTagManager::Find(const QString &name, TTagKinds kinds, TTagResults &results) const
{
    const std::vector<TTagNode> *chain = m_nameIndex.Chain(name.toUpper());
    if (!chain)
        return false;
    for (const TTagNode &node : *chain)
        if (kinds.Matches(node.kind))
            results.append(node.position);
    return true;
}
