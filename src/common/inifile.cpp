// In-memory INI file.
#include "inifile.h"

#include "bytetext.h"
#include "exceptions.h"
#include "fileio.h"

namespace {

QString Folded(const QString &name)
{
    // Section names are always matched by case folding, whatever the key sensitivity, so "[Main]"
    // and "[main]" are one section.
    return name.toCaseFolded();
}

} // namespace

TIniFile::TIniFile(const QString &fileName, Qt::CaseSensitivity keyCase)
    : m_fileName(fileName), m_keyCase(keyCase)
{
    // The file is read here; later edits stay in memory until UpdateFile.
    Load();
}

void TIniFile::Load()
{
    QByteArray bytes;
    // A missing, unreadable or non-regular file gives an empty table rather than an error.
    if (!FileIO::ReadRegularFile(m_fileName, bytes)) {
        SetText(QString());
        return;
    }
    SetText(ByteText::Decode(bytes));
}

QString TIniFile::KeyOf(const QString &key) const
{
    // With case-insensitive keys "Width" and "WIDTH" index to the same folded string, while the
    // line keeps its own spelling.
    return m_keyCase == Qt::CaseInsensitive ? Folded(key) : key;
}

TIniFile::Section &TIniFile::AddSection(const QString &name)
{
    m_sections.push_back({name, {}, {}});
    // The index stores the vector position, so erasing a section shifts later positions and needs
    // ReindexSections.
    m_sectionIndex.insert(Folded(name), qsizetype(m_sections.size()) - 1);
    return m_sections.back();
}

void TIniFile::AppendLine(Section &s, const Line &line)
{
    s.lines.push_back(line);
    // The first of duplicate keys is the one read and written, as a scan from the top finds.
    if (line.key.isEmpty())
        return;
    const QString key = KeyOf(line.key);
    if (!s.keyIndex.contains(key))
        s.keyIndex.insert(key, qsizetype(s.lines.size()) - 1);
}

void TIniFile::ReindexKeys(Section &s) const
{
    s.keyIndex.clear();
    // Walking backwards makes the earliest duplicate the last insert and so the one kept: for
    // lines a=1, b, a=2 the key a maps to 0.
    for (qsizetype i = qsizetype(s.lines.size()) - 1; i >= 0; --i) {
        if (!s.lines[i].key.isEmpty())
            s.keyIndex.insert(KeyOf(s.lines[i].key), i);
    }
}

void TIniFile::ReindexSections()
{
    m_sectionIndex.clear();
    // Same backward walk, rebuilt because an erase shifted every later position.
    for (qsizetype i = qsizetype(m_sections.size()) - 1; i >= 0; --i)
        m_sectionIndex.insert(Folded(m_sections[i].name), i);
}

void TIniFile::SetText(const QString &text)
{
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    Section *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString raw : lines) {
        // Drops the CR of CRLF line ends; blank lines are skipped and do not survive a rewrite.
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A repeated header reopens the earlier section, so its lines merge into the first
            // one.
            current = FindSection(name);
            if (!current)
                current = &AddSection(name);
            continue;
        }
        // The first '=' splits the line, so "Name = a=b" gives key "Name" and value "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment = line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))
                             || eq == 0;
        // Everything before the first header, key lines included, is kept verbatim in the preamble
        // and is never found by a key lookup.
        if (!current) {
            m_preamble.append(line);
            continue;
        }
        // Comments are stored with an empty key and the whole line as value; a line without '='
        // becomes a key with an empty value.
        if (comment)
            AppendLine(*current, {QString(), line});
        else if (eq < 0)
            AppendLine(*current, {line, QString()});
        else
            AppendLine(*current, {line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
}

QString TIniFile::Text() const
{
    QString out;
    for (const QString &p : m_preamble)
        out += p + QLatin1Char('\n');
    if (!m_preamble.isEmpty())
        out += QLatin1Char('\n');
    for (const Section &s : m_sections) {
        if (s.lines.empty())
            continue; // an emptied section leaves no trace in the file
        out += QLatin1Char('[') + s.name + QLatin1String("]\n");
        for (const Line &l : s.lines) {
            // A bare "Name" line read earlier comes back as "Name=".
            if (l.key.isEmpty())
                out += l.value;
            else
                out += l.key + QLatin1Char('=') + l.value;
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

TIniFile::Section *TIniFile::FindSection(const QString &name)
{
    const auto it = m_sectionIndex.constFind(Folded(name));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

const TIniFile::Section *TIniFile::FindSection(const QString &name) const
{
    return const_cast<TIniFile *>(this)->FindSection(name);
}

const TIniFile::Line *TIniFile::FindKey(const Section &s, const QString &key) const
{
    // Comment lines have empty keys and are never indexed, so an empty key matches nothing.
    if (key.isEmpty())
        return nullptr;
    const auto it = s.keyIndex.constFind(KeyOf(key));
    return it == s.keyIndex.cend() ? nullptr : &s.lines[*it];
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = FindSection(section);
    const Line *l = s ? FindKey(*s, key) : nullptr;
    // A present key with an empty value returns "", not def.
    return l ? l->value : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        return v;
    // Hexadecimal in the "$1F" or "0x1F" forms that hand-edited files sometimes carry.
    if (text.startsWith(QLatin1Char('$'))) {
        const int h = static_cast<int>(text.mid(1).toUInt(&ok, 16));
        if (ok)
            return h;
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const int h = static_cast<int>(text.mid(2).toUInt(&ok, 16));
        if (ok)
            return h;
    }
    // A missing key, "abc" or a lone "$" all end here with def, while "$1F" and "0x1F" both
    // returned 31 above.
    return def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // Any nonzero integer reads as true, e.g. "2" or "$10"; text such as "yes" is no integer and
    // yields def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *s = FindSection(section);
    if (!s)
        s = &AddSection(section);
    // A value cannot span lines in this format: keep the file well-formed.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // An existing key is updated in place, keeping its position and the spelling of its name; a
    // new key goes to the end of the section.
    if (Line *l = const_cast<Line *>(FindKey(*s, key))) {
        l->value = v;
        return;
    }
    AppendLine(*s, {key, v});
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::ReadSections() const
{
    QStringList out;
    // Names as first spelled, in file order; a cleared section is still listed although Text
    // writes nothing for it.
    for (const Section &s : m_sections)
        out.append(s.name);
    return out;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList out;
    if (const Section *s = FindSection(section)) {
        // Duplicate keys are all listed, though only the first is read.
        for (const Line &l : s->lines) {
            if (!l.key.isEmpty())
                out.append(l.key);
        }
    }
    return out;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    QStringList out;
    if (const Section *s = FindSection(section)) {
        for (const Line &l : s->lines) {
            if (!l.key.isEmpty())
                out.append(l.key + QLatin1Char('=') + l.value);
        }
    }
    return out;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const Section *s = FindSection(section);
    return s && FindKey(*s, key);
}

void TIniFile::EraseSection(const QString &section)
{
    const auto it = m_sectionIndex.constFind(Folded(section));
    if (it == m_sectionIndex.cend())
        return;
    m_sections.erase(m_sections.begin() + *it);
    ReindexSections();
}

void TIniFile::ClearSection(const QString &section)
{
    if (Section *s = FindSection(section)) {
        // The section stays in the list with no lines, so Text omits it and a later WriteString
        // refills it at its old position.
        s->lines.clear();
        s->keyIndex.clear();
    }
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    Section *s = FindSection(section);
    const Line *l = s ? FindKey(*s, key) : nullptr;
    if (!l)
        return;
    // The line's offset from the vector's start gives its index. Only the first duplicate goes:
    // after deleting a from a=1, a=2, the key a reads 2.
    s->lines.erase(s->lines.begin() + (l - s->lines.data()));
    ReindexKeys(*s);
}

void TIniFile::UpdateFile() const
{
    // On failure EFileError is raised, the file on disk stays as it was and the in-memory contents
    // are unchanged.
    FileIO::WriteFileAtomic(m_fileName, ByteText::Encode(Text()));
}
