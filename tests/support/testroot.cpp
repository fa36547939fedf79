// Private installation roots and file helpers for tests.
#include "testroot.h"

#include <QDir>
#include <QFile>

TTestRoot::TTestRoot()
{
    // Whether the variable was set is kept apart from its value, so the destructor can tell an
    // empty value from none and unset it again.
    m_hadPrevious = qEnvironmentVariableIsSet("QUORVANT_ROOT");
    m_previous = qgetenv("QUORVANT_ROOT");
    qputenv("QUORVANT_ROOT", QDir::toNativeSeparators(m_dir.path()).toLocal8Bit());
}

TTestRoot::~TTestRoot()
{
    if (m_hadPrevious)
        qputenv("QUORVANT_ROOT", m_previous);
    else
        qunsetenv("QUORVANT_ROOT");
}

QString TTestRoot::Path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TTestRoot::File(const QString &name) const
{
    return Path() + name;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A file that cannot be opened is left as it is, and no error is reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}
