// The tag store proper: packed records, free slots, copies out of the store, and the tag-file
// grammar read straight from the file's bytes.
#include "tagmanager.h"

#include "common/progressdialog.h"
#include "common/userdialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// Splits at TAB: empty fields between two TABs count, an empty rest after the last does not.
QStringList SplitFields(QStringView text)
{
    // Example: "a\t\tb\t" gives "a", "", "b", and empty text gives no field. TFieldWalk counts the
    // same way; this copying form is used only to report a bad line.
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

// Accepts digits only, with no sign or spaces. Empty is not a number, so the record keeps its
// default line.
bool AllDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Where ";\"" first stands, or -1: a plain scan, which a two-character search in Qt is not.
qsizetype MarkerAt(QStringView line)
{
    // n stops one short, so d[i + 1] stays inside the line; a line shorter than two characters
    // finds nothing.
    const QChar *d = line.data();
    for (qsizetype i = 0, n = line.size() - 1; i < n; ++i)
        if (d[i] == u';' && d[i + 1] == u'"')
            return i;
    return -1;
}

// The number of line feeds, found a block at a time.
qsizetype CountLineFeeds(const char *data, qsizetype size)
{
    // Each hit moves p past that line feed, and memchr searches only the remaining length.
    qsizetype n = 0;
    for (const char *p = data, *end = data + size;
         (p = static_cast<const char *>(memchr(p, '\n', size_t(end - p)))) != nullptr; ++p)
        ++n;
    return n;
}

// Only these five single letters are kinds. Anything else, including longer text, is tagNone,
// which ParseLine rejects as format error [3].
TTagKind KindOfLetter(QStringView letter)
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

// Walks the TAB-separated fields of a text as SplitFields counts them, without copying.
class TFieldWalk {
public:
    explicit TFieldWalk(QStringView text) : m_text(text) {}
    // m_pos one past the end marks the walk finished. Example: "a\tb\t" yields "a" and "b" and
    // then stops, because the rest after the last TAB is empty; "a\t\tb" yields "a", "", "b".
    bool Next(QStringView &field)
    {
        if (m_pos > m_text.size())
            return false;
        const qsizetype tab = m_text.indexOf(QLatin1Char('\t'), m_pos);
        if (tab < 0) {
            if (m_pos == m_text.size()) // an empty rest is no field
                return false;
            field = m_text.mid(m_pos);
            m_pos = m_text.size() + 1;
            return true;
        }
        field = m_text.mid(m_pos, tab - m_pos);
        m_pos = tab + 1;
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

void Tell(const QString &text)
{
    UserDialogs().MessageBox(TMsgKind::Information, QString(), text, mbOK, mrOK);
}

// The lines of one parse that had a wrong field count: how many, and the first few.
struct TBadLines {
    // Only the first five lines are kept as text, each clipped to 200 characters, so the report
    // stays bounded however many lines are bad.
    static constexpr int Shown = 5;
    static constexpr int LineWidth = 200; // of each line shown
    int count = 0;
    int firstLine = 0;
    QStringList firstFields;
    QStringList shown;

    void Add(int lineNo, const QString &line, const QStringList &fields)
    {
        // The first bad line also keeps its fields, for the message that names a single line.
        if (count++ == 0) {
            firstLine = lineNo;
            firstFields = fields;
        }
        if (shown.size() < Shown)
            shown << QStringLiteral("line %1: %2").arg(lineNo).arg(line.left(LineWidth));
    }
    // One bad line lists its fields one per line; several give the count and up to five lines. All
    // parts are joined with CR LF.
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

// Holds state carried from line to line within one parse. It keeps the previous file field with
// its file index, so a run of lines of one file resolves the path once. It also keeps the last
// interned ids of scope, parameters, type and namespace, which are tried before interning again.
struct TTagManager::TParse {
    QString baseDir, forcedFileName, crlf = QStringLiteral("\r\n");
    IProgressDialog *progress = nullptr;
    bool stepping = false;
    QString lastField; // the file field of the previous line and the file it gave
    uint32_t lastFile = 0;
    bool hasLast = false;
    uint32_t lastScope = 0, lastParams = 0, lastType = 0, lastNs = 0;
    TBadLines bad;
    // The file a tag line's file field names.
    QString FileName(const QString &field) const;
};

// Held through a shared_ptr by the worker, the queued delivery and the owning store's slot, so it
// outlives whichever of them lets go first.
struct TTagManager::TPendingLoad {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;                   // under mutex
    std::unique_ptr<TTagManager> store;  // under mutex until done
    QStringList messages;                // the worker's until done
    // The rest belongs to the GUI thread: the store waiting for it (null once dropped).
    TTagManager *owner = nullptr;
    std::function<void()> arrived;
};

TTagManager::TTagManager()
{
    Clear();
}

TTagManager::~TTagManager() = default;

// With owner and arrived cleared, the queued delivery finds no owner, and the loaded store is
// freed with the last reference. The worker itself is not stopped.
void TTagManager::TLoadSlot::Drop()
{
    if (!m_load)
        return;
    m_load->owner = nullptr;
    m_load->arrived = nullptr;
    m_load.reset();
}

// During a background load, m_deferredMessages points at the worker's list, and the messages wait
// there for TakeLoad to show them on the GUI thread.
void TTagManager::Say(const QString &text)
{
    if (m_deferredMessages)
        m_deferredMessages->append(text);
    else
        Tell(text);
}

void TTagManager::Check(bool condition, const char *what) const
{
    if (!condition)
        throw ETagAssertion(QStringLiteral("Assertion failed in SourceTags: %1")
                                .arg(QLatin1String(what)));
}

void TTagManager::Clear()
{
    // Dropped first, so that a load still running cannot later replace the store being cleared.
    DropLoad();
    m_recs.clear();
    m_recs.shrink_to_fit();
    m_nameNext.clear();
    m_nameNext.shrink_to_fit();
    m_scopeNext.clear();
    m_scopeNext.shrink_to_fit();
    m_count = 0;
    m_capacity = BlockSize;
    m_freeSlots.clear();
    m_text.Clear();
    m_files.assign(1, TFile()); // index 0: the file of free slots
    m_fileIds.clear();
    m_keys.assign(16, TKeySlot());
    m_keysUsed = 0;
    // Interned up front: ParseLine gives every tag these parameters unless a parameters field says
    // otherwise.
    m_parens = m_text.Intern(u"()");
    m_modifiers = false;
    m_stamps.clear();
    m_loadedTagFiles.clear();
    m_fileErrors.clear();
    ++m_generation;
    m_indexValid = true; // an empty store is fully indexed
}

void TTagManager::SetFileStamp(const QString &fileName, qint64 size, qint64 modified)
{
    Settle();
    m_stamps.insert(fileName, {size, modified});
}

bool TTagManager::HoldsCurrentTags(const QString &fileName, const QString &tagFile) const
{
    const QFileInfo fi(fileName);
    if (!fi.isFile())
        return false;
    const qint64 modified = fi.lastModified().toMSecsSinceEpoch();
    const auto stamp = m_stamps.constFind(fileName);
    // A stamp counts only when both the size and the modification time match exactly.
    if (stamp != m_stamps.constEnd())
        return stamp->size >= 0 && stamp->size == fi.size() && stamp->modified == modified;
    // A file changed in the very millisecond the tag file was written may have changed after
    // the tool read it: only an older file counts.
    const qint64 loaded = m_loadedTagFiles.value(tagFile, -1);
    // Without a stamp, the tag file's write time decides. A source modified at 1000 ms against a
    // tag file written at 1000 ms is not current; one modified at 999 ms is.
    return loaded >= 0 && modified < loaded;
}

bool TTagManager::FileError(const QString &fileName, TErrorData &error) const
{
    const auto it = m_fileErrors.constFind(fileName);
    if (it == m_fileErrors.constEnd())
        return false;
    error = *it;
    return true;
}

void TTagManager::CopyFileTags(const QString &fileName, const TTagManager &source)
{
    Settle();
    Check(!fileName.isEmpty() && !IsRelativePath(fileName), "file name must be absolute");
    // fileName is looked up as text in the source's pool; a name never interned there has no tags
    // to copy.
    const uint32_t fileId = source.m_text.Find(fileName);
    if (fileId == TTagStrings::None)
        return;
    // A file tagged alone names itself in both spellings.
    const uint32_t file = FileIndex(fileName, fileName);
    m_modifiers = m_modifiers || source.m_modifiers;
    // Tags are appended, never placed in free slots, and tags of this file already here stay.
    // parent is reset, and RebuildIndex computes it again.
    for (int i = 0; i < source.m_count; ++i) {
        const TRecord &r = source.m_recs[size_t(i)];
        if (r.kind == tagNone || source.m_files[r.file].nameId != fileId)
            continue;
        TRecord rec = r;
        const TTagStrings &from = source.m_text;
        for (uint32_t *id : {&rec.name, &rec.params, &rec.scope, &rec.type, &rec.ns,
                             &rec.summary, &rec.links})
            *id = m_text.Intern(from.View(*id));
        rec.file = file;
        rec.parent = -1;
        m_recs[size_t(AppendSlot())] = rec;
    }
    RebuildIndex();
}

QString TTagManager::NameKey(const QString &name)
{
    // Example: "$count" gives "COUNT"; only one leading "$" is removed.
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char('$')))
        key.remove(0, 1);
    return key;
}

int TTagManager::AppendSlot()
{
    // Positions grow in blocks as they always did; the records themselves grow geometrically.
    if (m_count >= m_capacity - 1)
        m_capacity += BlockSize;
    // m_capacity only counts positions, a block at a time. m_recs and both chain vectors each grow
    // by one entry here, so they keep the same length as m_count.
    m_recs.emplace_back();
    m_nameNext.push_back(-1);
    m_scopeNext.push_back(-1);
    ++m_generation;
    return m_count++;
}

uint32_t TTagManager::FileIndex(const QString &name, const QString &rel)
{
    const uint32_t nameId = m_text.Intern(name);
    const uint32_t relId = m_text.Intern(rel);
    // File entries are keyed by the pair of name and relative spelling, so one name reached from
    // two base directories gets two entries. Index 0 stays the entry of free slots.
    const quint64 key = (quint64(nameId) << 32) | relId;
    auto it = m_fileIds.constFind(key);
    if (it != m_fileIds.constEnd())
        return it.value();
    const uint32_t index = uint32_t(m_files.size());
    m_files.push_back({nameId, name, rel});
    m_fileIds.insert(key, index);
    return index;
}

TSourceTag TTagManager::Tags(int position) const
{
    TSourceTag tag;
    // A position out of range gives an empty tag rather than failing.
    if (position < 0 || position >= m_count)
        return tag;
    const TRecord &r = m_recs[size_t(position)];
    tag.Name = m_text.Text(r.name);
    tag.FileName = m_files[r.file].name;
    tag.RelFileName = m_files[r.file].rel;
    tag.Params = m_text.Text(r.params);
    tag.Line = r.line;
    tag.EndLine = r.endLine;
    tag.Kind = r.kind;
    tag.Scope = m_text.Text(r.scope);
    tag.Type = m_text.Text(r.type);
    tag.Namespace = m_text.Text(r.ns);
    tag.Access = TTagAccess(r.access);
    tag.Static = r.isStatic;
    tag.Summary = m_text.Text(r.summary);
    if (r.links != TTagStrings::Empty) {
        const QStringView links = m_text.View(r.links);
        // links holds traits, ";", then interfaces. Example: "T1,T2;I1" gives traits "T1,T2" and
        // interfaces "I1".
        const qsizetype semi = links.indexOf(QLatin1Char(';'));
        tag.Traits = links.left(semi).toString();
        tag.Interfaces = links.mid(semi + 1).toString();
    }
    tag.ParentIndex = r.parent;
    // A freed slot of kind tagNone has no key.
    if (r.kind != tagNone)
        tag.Key = KeyAt(position);
    return tag;
}

QString TTagManager::KeyAt(int position) const
{
    // A namespaced tag's key names it qualified: one file may hold a Cart::add in each of
    // two namespaces.
    const TRecord &r = m_recs[size_t(position)];
    // Example: "/w/a.php::Cart::add", or "/w/a.php::Cart::App\add" in namespace App; IndexOfKey
    // parses this form back.
    if (r.ns == TTagStrings::Empty)
        return JoinText({m_files[r.file].name, u"::", m_text.View(r.scope), u"::",
                         m_text.View(r.name)});
    return JoinText({m_files[r.file].name, u"::", m_text.View(r.scope), u"::",
                     m_text.View(r.ns), u"\\", m_text.View(r.name)});
}

void TTagManager::LoadTagFile(const QString &fileName, const QString &baseDir)
{
    Settle();
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Taken before the contents: a file rewritten meanwhile counts as newer, not older.
    const qint64 written = QFileInfo(fileName).lastModified().toMSecsSinceEpoch();
    const QByteArray bytes = file.readAll();
    file.close();
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    // Lines as a split at LF gives them, without the empty piece after a final LF.
    int lines = int(CountLineFeeds(data, size)) + 1;
    if (size == 0 || data[size - 1] == '\n')
        --lines;
    // Another thread has no dialog to show.
    IProgressDialog *progress = m_deferredMessages ? nullptr : ProgressDialog();
    if (progress && lines > ProgressThreshold && !progress->IsVisible()) {
        progress->SetCaption(QStringLiteral("Loading project tags: %1 ...")
                                 .arg(QFileInfo(fileName).fileName()));
        progress->Show();
    }
    TParse parse;
    ParseBegin(parse, lines, baseDir, QString());
    // Grown by at least half again, so that many small files in a row copy little.
    const size_t needed = m_recs.size() + size_t(lines);
    if (needed > m_recs.capacity())
        m_recs.reserve(std::max(needed, m_recs.capacity() + m_recs.capacity() / 2));
    // Sized for the first file only: for the files after it, the pool grows by doubling.
    if (m_count == 0)
        m_text.Reserve(size_t(lines) * 2, size_t(size / 4));
    // AppendSlot adds a chain entry per record, so the chain vectors are reserved to the records'
    // capacity.
    m_nameNext.reserve(m_recs.capacity());
    m_scopeNext.reserve(m_recs.capacity());
    QString line;
    qsizetype start = 0;
    for (int i = 0; i < lines; ++i) {
        const void *nl = memchr(data + start, '\n', size_t(size - start));
        qsizetype end = nl ? static_cast<const char *>(nl) - data : size;
        const qsizetype next = end + 1;
        // Trailing CR characters are dropped, so CR LF files read like LF files.
        while (end > start && data[end - 1] == '\r')
            --end;
        // Tag files are nearly all ASCII: widen those lines by hand into one reused buffer.
        const qsizetype len = end - start;
        bool ascii = true;
        line.resize(len);
        QChar *out = line.data();
        for (qsizetype k = 0; k < len; ++k) {
            const uchar c = uchar(data[start + k]);
            if (c >= 0x80) {
                ascii = false;
                break;
            }
            out[k] = QChar(c);
        }
        // On the first byte of 0x80 or above, the whole line is decoded again from UTF-8.
        if (!ascii)
            line = QString::fromUtf8(data + start, len);
        start = next;
        if (parse.stepping)
            parse.progress->StepIt();
        // false means ParseLine met a fatal format error and cleared the whole store; the tag file
        // is then not recorded as loaded.
        if (!ParseLine(line, i + 1, parse))
            return;
    }
    ParseEnd(parse);
    // HoldsCurrentTags compares sources against this write time, which was taken before reading.
    m_loadedTagFiles.insert(fileName, written);
    if (progress && progress->IsVisible())
        progress->Hide();
}

void TTagManager::ParseBegin(TParse &parse, int lines, const QString &baseDir,
                             const QString &forcedFileName)
{
    Check(forcedFileName.isEmpty() || !IsRelativePath(forcedFileName),
          "forced file name must be absolute");
    parse.baseDir = baseDir;
    parse.forcedFileName = forcedFileName;
    IProgressDialog *progress = m_deferredMessages ? nullptr : ProgressDialog();
    if (progress && lines > ProgressThreshold && !progress->IsVisible()) {
        progress->SetCaption(QStringLiteral("Loading project tags..."));
        progress->Show();
    }
    parse.progress = progress;
    // Steps are counted only while a dialog is visible, whether it was shown here or by the
    // caller.
    parse.stepping = progress && progress->IsVisible();
    if (parse.stepping)
        progress->SetRange(0, lines);
}

void TTagManager::ParseTags(QStringList &lines, const QString &baseDir,
                            const QString &forcedFileName)
{
    Settle();
    TParse parse;
    ParseBegin(parse, int(lines.size()), baseDir, forcedFileName);
    for (int i = 0; i < lines.size(); ++i) {
        if (parse.stepping)
            parse.progress->StepIt();
        QString &line = lines[i];
        // Lines are trimmed in place, so the caller's list loses its line ends.
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!ParseLine(line, i + 1, parse)) // messages count lines as editors do
            return;
    }
    ParseEnd(parse);
}

void TTagManager::ParseEnd(TParse &parse)
{
    // With deferred indexing, the index is only marked stale; the caller builds it once after all
    // the files.
    if (m_deferIndex)
        m_indexValid = false;
    else
        RebuildIndex();
    if (parse.progress && parse.progress->IsVisible())
        parse.progress->Hide();
    // Lines with a wrong field count are skipped and reported together at the end: a file
    // damaged throughout must not ask for one answer per line.
    if (parse.bad.count > 0)
        Say(parse.bad.Message());
}

QString TTagManager::TParse::FileName(const QString &field) const
{
    // A forced name replaces the file field of every line; a relative field is joined to the base
    // directory.
    if (!forcedFileName.isEmpty())
        return forcedFileName;
    if (IsRelativePath(field) && !baseDir.isEmpty())
        return IncludeTrailingDelimiter(baseDir) + field;
    return field;
}

bool TTagManager::ParseLine(QStringView line, int lineNo, TParse &parse)
{
    // Blank lines carry no tag and are skipped.
    if (line.isEmpty())
        return true;
    if (line.startsWith(QLatin1Char('!'))) {
        // file TAB line TAB message, after the mark and a TAB
        static const QString mark = QLatin1String(ErrorLineMark) + QLatin1Char('\t');
        // Other lines starting with "!" are ignored.
        if (!line.startsWith(mark))
            return true;
        const QStringView rest = line.mid(mark.size());
        const qsizetype a = rest.indexOf(QLatin1Char('\t'));
        const qsizetype b = a < 0 ? -1 : rest.indexOf(QLatin1Char('\t'), a + 1);
        if (b > a + 1)
            m_fileErrors.insert(parse.FileName(rest.left(a).toString()),
                                {rest.mid(a + 1, b - a - 1).toInt(), rest.mid(b + 1).toString()});
        return true;
    }
    // A fatal error clears the whole store, tags of earlier files included, and false ends the
    // caller's loop.
    auto stop = [&](const QString &message) {
        Say(message);
        Clear();
        if (parse.progress && parse.progress->IsVisible())
            parse.progress->Hide();
        return false;
    };
    const qsizetype marker = MarkerAt(line);
    // A line without the ";\"" marker is fatal, unlike a wrong field count, which is only
    // collected.
    if (marker < 0)
        return stop(QStringLiteral("Invalid tag file format [0] on line %1").arg(lineNo)
                    + parse.crlf + line.toString());
    const QStringView main = line.left(marker);
    QStringView fields[3];
    int count = 0;
    TFieldWalk walk(main);
    // Counts all fields but keeps only the first three, so a fourth field makes the line bad.
    for (QStringView f; walk.Next(f); ++count)
        if (count < 3)
            fields[count] = f;
    if (count != 3) {
        parse.bad.Add(lineNo, line.toString(), SplitFields(main));
        return true;
    }
    // The slot is taken only once the line's shape is known; after a fatal error past this point,
    // Clear discards it.
    const int position = AppendSlot();
    TRecord &rec = m_recs[size_t(position)];
    rec.name = m_text.Intern(fields[0]);
    // The file name and its relative form are worked out only when the file field differs from the
    // previous line's.
    if (!parse.hasLast || fields[1] != parse.lastField) {
        const QString field = fields[1].toString();
        const QString name = parse.FileName(field);
        const QString rel = parse.baseDir.isEmpty() ? name : MakeRelativePath(name, parse.baseDir);
        parse.lastFile = FileIndex(name, rel);
        parse.lastField = field;
        parse.hasLast = true;
    }
    rec.file = parse.lastFile;
    if (AllDigits(fields[2]))
        rec.line = fields[2].toInt();
    // The extension part starts after ";\"" and the TAB that follows it. When the line ends there,
    // the view is empty and the kind is missing.
    TFieldWalk ext(marker + 3 <= line.size() ? line.mid(marker + 3) : QStringView());
    QStringView field;
    if (!ext.Next(field))
        return stop(QStringLiteral("Invalid tag file format [2] on line %1 in %2")
                        .arg(lineNo).arg(m_files[rec.file].name));
    rec.kind = KindOfLetter(field);
    if (rec.kind == tagNone)
        return stop(QStringLiteral("Invalid tag file format [3] on line %1 in %2")
                        .arg(lineNo).arg(m_files[rec.file].name));
    rec.params = m_parens;
    QStringView traits, interfaces;
    // Each further field is key:value, split at its first colon. Fields without a colon and
    // unknown keys are ignored.
    while (ext.Next(field)) {
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QStringView key = field.left(colon);
        const QStringView value = field.mid(colon + 1);
        // Neighbouring lines mostly share scope, type and namespace: the last id is tried first.
        auto intern = [&](uint32_t &last) {
            if (m_text.View(last) != value)
                last = m_text.Intern(value);
            return last;
        };
        // class and inherits both fill scope, so when a line has both, the later one wins.
        if (key == u"class" || key == u"inherits")
            rec.scope = intern(parse.lastScope);
        else if (key == u"parameters")
            rec.params = intern(parse.lastParams);
        else if (key == u"type")
            rec.type = intern(parse.lastType);
        else if (key == u"namespace")
            rec.ns = intern(parse.lastNs);
        else if (key == u"summary")
            rec.summary = m_text.Intern(value);
        else if (key == u"end-line")
            rec.endLine = value.toInt(); // not a number: 0, as for no end line
        else if (key == u"access") {
            rec.access = value == u"private" ? tagPrivate
                         : value == u"protected" ? tagProtected : tagPublic;
            m_modifiers = true;
        } else if (key == u"properties") {
            // Example: "static,final" is static, while "staticvar" is not, since whole items are
            // compared.
            rec.isStatic = value.split(QLatin1Char(',')).contains(u"static");
            m_modifiers = true;
        } else if (key == u"traits")
            traits = value;
        else if (key == u"implements")
            interfaces = value;
    }
    // Stored as traits, ";", then interfaces, the form that Tags splits back.
    if (!traits.isEmpty() || !interfaces.isEmpty())
        rec.links = m_text.Intern(JoinText({traits, u";", interfaces}));
    return true;
}

// Turns a public tag into a record in this store's pool. ParentIndex is taken as given, not
// resolved.
TTagManager::TRecord TTagManager::RecordOf(const TSourceTag &tag)
{
    TRecord r;
    r.name = m_text.Intern(tag.Name);
    r.params = m_text.Intern(tag.Params);
    r.scope = m_text.Intern(tag.Scope);
    r.type = m_text.Intern(tag.Type);
    r.ns = m_text.Intern(tag.Namespace);
    r.summary = m_text.Intern(tag.Summary);
    if (!tag.Traits.isEmpty() || !tag.Interfaces.isEmpty())
        r.links = m_text.Intern(tag.Traits + QLatin1Char(';') + tag.Interfaces);
    r.access = tag.Access;
    r.isStatic = tag.Static;
    m_modifiers = m_modifiers || r.isStatic || r.access != tagPublic;
    r.file = FileIndex(tag.FileName, tag.RelFileName);
    r.line = tag.Line;
    r.endLine = tag.EndLine;
    r.parent = tag.ParentIndex;
    r.kind = tag.Kind;
    return r;
}

void TTagManager::AddTag(const TSourceTag &tag)
{
    Settle();
    Check(!tag.FileName.isEmpty() && !IsRelativePath(tag.FileName),
          "tag file name must be absolute");
    AddTagAt(RecordOf(tag));
    // The indexes are not updated here, only marked stale.
    m_indexValid = false;
}

int TTagManager::AddTagAt(const TRecord &rec)
{
    const QString &file = m_files[rec.file].name;
    Check(!file.isEmpty() && !IsRelativePath(file), "tag file name must be absolute");
    int position;
    // The oldest freed slot is reused first; the store grows only when the queue is empty.
    if (!m_freeSlots.isEmpty())
        position = m_freeSlots.dequeue();
    else
        position = AppendSlot();
    m_recs[size_t(position)] = rec;
    ++m_generation;
    return position;
}

void TTagManager::RemoveTag(int position)
{
    Settle();
    if (position < 0 || position >= m_count)
        return;
    // The slot is queued for reuse and its record reset, while m_count stays, so the positions of
    // all other tags stay valid.
    m_freeSlots.enqueue(position);
    m_recs[size_t(position)] = TRecord();
    ++m_generation;
    m_indexValid = false;
}

bool TTagManager::IsTag(int position) const
{
    // tagAny does not count as a tag either.
    return position >= 0 && position < m_count && m_recs[size_t(position)].kind != tagNone
        && m_recs[size_t(position)].kind != tagAny;
}

void TTagManager::LoadTagFileInBackground(const QString &fileName, const QString &baseDir,
                                          std::function<void()> arrived)
{
    LoadTagFilesInBackground({{fileName, baseDir}}, std::move(arrived));
}

void TTagManager::LoadTagFilesInBackground(const QList<std::pair<QString, QString>> &files,
                                           std::function<void()> arrived)
{
    // Any earlier load is dropped, so only the latest request can deliver.
    DropLoad();
    auto state = std::make_shared<TPendingLoad>();
    state->owner = this;
    state->arrived = std::move(arrived);
    m_pending.m_load = state;
    const TFEConfig *config = m_config;
    // The worker fills a store of its own, so this store is not touched until TakeLoad moves the
    // result in.
    QThreadPool::globalInstance()->start([state, files, config] {
        auto store = std::make_unique<TTagManager>();
        store->SetConfig(config);
        QStringList messages;
        store->m_deferredMessages = &messages;
        try {
            // A full index build per file would make the load quadratic in the files.
            store->m_deferIndex = files.size() > 1;
            for (const auto &[fileName, baseDir] : files)
                store->LoadTagFile(fileName, baseDir);
            if (store->m_deferIndex) {
                store->m_deferIndex = false;
                store->RebuildIndex();
            }
        } catch (const Exception &e) {
            // A failed load delivers an empty store, with the reason as a message.
            store->Clear();
            messages << e.message();
        } catch (const std::exception &e) {
            store->Clear();
            messages << QString::fromLocal8Bit(e.what());
        }
        store->m_deferredMessages = nullptr;
        {
            // The result is published under the mutex that WaitForLoad waits on, and waiters are
            // woken after it is released.
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->store = std::move(store);
            state->messages = std::move(messages);
            state->done = true;
        }
        state->ended.notify_all();
        // The application waits for its pool's threads before it goes, so it is there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                // owner is null once the load was dropped or already taken by WaitForLoad.
                if (state->owner)
                    state->owner->TakeLoad(false);
            },
            Qt::QueuedConnection);
    });
}

void TTagManager::WaitForLoad()
{
    if (!m_pending)
        return;
    {
        std::unique_lock<std::mutex> lock(m_pending->mutex);
        // Blocks the calling thread until the worker has published its result.
        m_pending->ended.wait(lock, [this] { return m_pending->done; });
    }
    TakeLoad(true);
}

void TTagManager::DropLoad()
{
    m_pending.Drop();
}

void TTagManager::TakeLoad(bool fromWait)
{
    // Moving the state out of the slot leaves it empty, so a second call, such as the queued one
    // after a wait, finds nothing and returns.
    const std::shared_ptr<TPendingLoad> state = std::move(m_pending.m_load);
    if (!state)
        return;
    state->owner = nullptr;
    std::function<void()> arrived = std::move(state->arrived);
    TTagManager &from = *state->store;
    // The new generation is above both old ones. For example, 5 here and 40 in the loaded store
    // give 41, so anything that remembers either value sees a change.
    const quint64 generation = std::max(m_generation, from.m_generation) + 1;
    m_recs = std::move(from.m_recs);
    m_nameNext = std::move(from.m_nameNext);
    m_scopeNext = std::move(from.m_scopeNext);
    m_count = from.m_count;
    m_capacity = from.m_capacity;
    m_freeSlots = std::move(from.m_freeSlots);
    m_text = std::move(from.m_text);
    m_files = std::move(from.m_files);
    m_fileIds = std::move(from.m_fileIds);
    m_keys = std::move(from.m_keys);
    m_keysUsed = from.m_keysUsed;
    m_parens = from.m_parens;
    m_stamps = std::move(from.m_stamps);
    m_loadedTagFiles = std::move(from.m_loadedTagFiles);
    m_fileErrors = std::move(from.m_fileErrors);
    m_indexValid = from.m_indexValid;
    m_modifiers = from.m_modifiers;
    m_generation = generation;
    state->store.reset();
    // Messages collected on the worker are shown only now, on the GUI thread.
    for (const QString &message : std::as_const(state->messages))
        Tell(message);
    if (!arrived)
        return;
    // Inside a query that waited, the caller's work comes first.
    if (fromWait && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), arrived);
    else
        arrived();
}
