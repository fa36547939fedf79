// A private installation root for one test: a temporary directory that QUORVANT_ROOT points
// at, so a test never reads or writes a real installation's settings.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TTestRoot {
public:
    TTestRoot();
    ~TTestRoot();
    // The root with its trailing delimiter, as the program sees it.
    QString Path() const;
    QString File(const QString &name) const;
    bool IsValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Reads a whole file as bytes, empty when missing.
QByteArray ReadAll(const QString &path);
void WriteAll(const QString &path, const QByteArray &data);
