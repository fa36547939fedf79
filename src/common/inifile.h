// INI files held wholly in memory: sections and keys match without regard to case, the file
// is written only at explicit flushes, and whatever the program does not write (other
// sections, other keys, comments) survives in its original order. Sections and keys are
// indexed, so a lookup or write costs the same however long the file; bytes that are not
// UTF-8 come back unchanged when the file is written.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
public:
    TIniFile() = default;
    // Loads fileName; a missing or unreadable file, or one that is not a regular file, reads
    // as empty.
    explicit TIniFile(const QString &fileName, Qt::CaseSensitivity keyCase = Qt::CaseInsensitive);

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    void Load();
    void SetText(const QString &text);
    QString Text() const;

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;       // key names in order
    QStringList ReadSectionValues(const QString &section) const; // "key=value" lines
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    void EraseSection(const QString &section);
    // Removes the keys of a section but keeps its place in the file for later writes.
    void ClearSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);

    // Writes the whole file; raises EFileError when it cannot. The old file is replaced only
    // once the new content is completely on disk.
    void UpdateFile() const;

private:
    struct Line {
        QString key;   // empty for a comment line
        QString value; // the value, or the comment text
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
        QHash<QString, qsizetype> keyIndex; // folded key -> its first line
    };
    Section *FindSection(const QString &name);
    const Section *FindSection(const QString &name) const;
    Section &AddSection(const QString &name);
    const Line *FindKey(const Section &s, const QString &key) const;
    void AppendLine(Section &s, const Line &line);
    void ReindexKeys(Section &s) const;
    void ReindexSections();
    QString KeyOf(const QString &key) const;

    QString m_fileName;
    Qt::CaseSensitivity m_keyCase = Qt::CaseInsensitive;
    QHash<QString, qsizetype> m_sectionIndex; // folded section name -> position
    QStringList m_preamble; // comment lines before the first section
    std::vector<Section> m_sections;
};
