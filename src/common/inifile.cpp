// In-memory INI file.
#include "inifile.h"

#include "exceptions.h"
#include "fileio.h"

#include <QFile>

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    Load();
}

void TIniFile::Load()
{
    QFile f(m_fileName);
    if (m_fileName.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        SetText(QString());
        return;
    }
    SetText(QString::fromUtf8(f.readAll()));
}

void TIniFile::SetText(const QString &text)
{
    m_preamble.clear();
    m_sections.clear();
    Section *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString raw : lines) {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = FindSection(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment = line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))
                             || eq == 0;
        if (!current) {
            m_preamble.append(line);
            continue;
        }
        if (comment)
            current->lines.push_back({QString(), line});
        else if (eq < 0)
            current->lines.push_back({line, QString()});
        else
            current->lines.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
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
    for (Section &s : m_sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

const TIniFile::Section *TIniFile::FindSection(const QString &name) const
{
    return const_cast<TIniFile *>(this)->FindSection(name);
}

const TIniFile::Line *TIniFile::FindKey(const Section &s, const QString &key)
{
    for (const Line &l : s.lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = FindSection(section);
    const Line *l = s ? FindKey(*s, key) : nullptr;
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
    return def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *s = FindSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    // A value cannot span lines in this format: keep the file well-formed.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (Line *l = const_cast<Line *>(FindKey(*s, key))) {
        l->value = v;
        return;
    }
    s->lines.push_back({key, v});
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
    for (const Section &s : m_sections)
        out.append(s.name);
    return out;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList out;
    if (const Section *s = FindSection(section)) {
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
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (it->name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.erase(it);
            return;
        }
    }
}

void TIniFile::ClearSection(const QString &section)
{
    if (Section *s = FindSection(section))
        s->lines.clear();
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    Section *s = FindSection(section);
    if (!s)
        return;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->key.isEmpty() && it->key.compare(key, Qt::CaseInsensitive) == 0) {
            s->lines.erase(it);
            return;
        }
    }
}

void TIniFile::UpdateFile() const
{
    FileIO::WriteFileAtomic(m_fileName, Text().toUtf8());
}
