// The dependency walk over PE and ELF files: read a file's needs, resolve each name, walk each
// newly found library once, then drop the system's own.
#include "dlldependencies.h"

#include "elfreader.h"
#include "ldcache.h"
#include "pereader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Ends a walk over a corrupted or enormous graph; real programs need a few hundred at most.
constexpr int MaxModules = 4096;

// A file's bytes through a read-only mapping (libraries can be large; nothing is copied).
class TMappedFile {
public:
    explicit TMappedFile(const QString &path) : m_file(path)
    {
        if (!QFileInfo(path).isFile() || !m_file.open(QIODevice::ReadOnly) || m_file.size() <= 0
            || m_file.size() > std::numeric_limits<int>::max())
            return;
        if (uchar *p = m_file.map(0, m_file.size()))
            m_data = QByteArray::fromRawData(reinterpret_cast<const char *>(p),
                                             int(m_file.size()));
    }
    const QByteArray &data() const { return m_data; }

private:
    QFile m_file;
    QByteArray m_data;
};

bool ReadElfFile(const QString &path, TElfInfo &info)
{
    const TMappedFile file(path);
    return ReadElfInfo(file.data(), info);
}

QString FileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

class TWalker {
public:
    TWalker(const QString &executable, const TDependencyEnvironment &env)
        : m_env(env), m_programDir(QFileInfo(executable).absolutePath())
    {
    }

    QStringList Run(const QString &executable)
    {
        QStringList pending{QFileInfo(executable).absoluteFilePath()};
        bool first = true;
        while (!pending.isEmpty() && m_found.size() < MaxModules) {
            const QString path = pending.takeLast();
            for (const QString &dependency : Needs(path, first)) {
                if (!Remember(dependency))
                    continue;
                if (!IsSystem(FileNameOf(dependency)))
                    pending.append(dependency);
            }
            first = false;
        }
        QStringList out;
        for (const QString &path : std::as_const(m_found)) {
            if (!IsSystem(FileNameOf(path)))
                out.append(path);
        }
        std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
            const int c = a.compare(b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        return out;
    }

private:
    bool IsSystem(const QString &fileName) const
    {
        return m_pe ? IsSystemDll(fileName) : IsBaseSystemLibrary(fileName);
    }

    // True when the path is new to the result (Windows names compare ignoring case).
    bool Remember(const QString &path)
    {
        const QString key = m_pe ? path.toLower() : path;
        if (m_keys.contains(key))
            return false;
        m_keys.insert(key);
        m_found.append(path);
        return true;
    }

    // What one file needs, read as the program's own kind only: a library is never read as
    // an image of another kind.
    QStringList Needs(const QString &path, bool isProgram)
    {
        const TMappedFile file(path);
        const QByteArray &data = file.data();
        QStringList out;
        if (isProgram) {
            m_pe = IsPeImage(data);
            m_peMachine = PeMachine(data);
        }
        if (m_pe) {
            if (!IsPeImage(data))
                return out;
            QStringList modules;
            ReadPeImports(data, modules); // a damaged table still yields what came before
            for (const QString &m : modules)
                out.append(ResolvePe(m, QFileInfo(path).absolutePath()));
        } else {
            TElfInfo info;
            if (!ReadElfInfo(data, info))
                return out;
            if (isProgram) {
                m_program = info;
                m_programOrigin = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
            }
            for (const QString &name : std::as_const(info.needed))
                out.append(ResolveElf(name, info, path, isProgram));
        }
        return out;
    }

    // --- PE: own directory, program directory, current directory, PATH; else the name. ---

    // A DLL of the program's machine; a file of another kind or machine is passed over as
    // the Windows loader passes it over, and the search goes on.
    QString ResolvePe(QString name, const QString &ownDir)
    {
        // Windows adds the default extension to a module name without one.
        if (!name.contains(QLatin1Char('.')))
            name += QLatin1String(".dll");
        QStringList dirs{ownDir, m_programDir, m_env.currentDir};
        dirs += m_env.searchPath;
        for (const QString &dir : std::as_const(dirs)) {
            const QString found = FindIgnoringCase(dir, name);
            if (!found.isEmpty())
                return found;
        }
        return name;
    }

    bool IsProgramsPe(const QString &path)
    {
        auto it = m_peMachines.find(path);
        if (it == m_peMachines.end())
            it = m_peMachines.insert(path, PeMachine(TMappedFile(path).data()));
        return *it != 0 && *it == m_peMachine;
    }

    // Windows file names ignore case; the Linux directory holding the DLLs may not agree.
    // The exact spelling first, then the directory's other spellings of the name.
    QString FindIgnoringCase(const QString &dir, const QString &name)
    {
        if (dir.isEmpty())
            return QString();
        const QString exact = QDir::cleanPath(QDir(dir).filePath(name));
        if (IsProgramsPe(exact))
            return exact;
        auto it = m_listings.find(dir);
        if (it == m_listings.end())
            it = m_listings.insert(dir, QDir(dir).entryList(QDir::Files | QDir::Hidden));
        for (const QString &entry : std::as_const(*it)) {
            if (entry == name || entry.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const QString path = QDir::cleanPath(QDir(dir).filePath(entry));
            if (IsProgramsPe(path))
                return path;
        }
        return QString();
    }

    // --- ELF: the loader's order. ---

    // Names come plain from the reader: only the search directories can supply them.
    QString ResolveElf(const QString &name, const TElfInfo &requester, const QString &path,
                       bool isProgram)
    {
        const QString origin = isProgram ? m_programOrigin : QFileInfo(path).absolutePath();
        QStringList dirs;
        // DT_RPATH counts only where there is no DT_RUNPATH: the requester's, then the
        // program's.
        if (!requester.hasRunpath) {
            dirs += Expand(requester.rpath, origin);
            if (!isProgram && !m_program.hasRunpath)
                dirs += Expand(m_program.rpath, m_programOrigin);
        }
        dirs += Expand(requester.runpath, origin);
        for (const QString &dir : std::as_const(dirs)) {
            const QString found = CompatibleAt(QDir(dir).filePath(name), requester);
            if (!found.isEmpty())
                return found;
        }
        for (const TLdCacheEntry &entry : Cache()) {
            if (entry.name == name) {
                const QString found = CompatibleAt(entry.path, requester);
                if (!found.isEmpty())
                    return found;
            }
        }
        for (const QString &dir : m_env.defaultDirs) {
            const QString found = CompatibleAt(QDir(dir).filePath(name), requester);
            if (!found.isEmpty())
                return found;
        }
        return name;
    }

    static QStringList Expand(const QStringList &dirs, const QString &origin)
    {
        QStringList out;
        for (QString dir : dirs) {
            dir.replace(QLatin1String("${ORIGIN}"), origin);
            dir.replace(QLatin1String("$ORIGIN"), origin);
            if (!dir.contains(QLatin1Char('$'))) // $LIB, $PLATFORM: not ours to guess
                out.append(dir);
        }
        return out;
    }

    // The path when it holds a library the requester can load, else empty.
    QString CompatibleAt(const QString &candidate, const TElfInfo &requester)
    {
        auto it = m_kinds.find(candidate);
        if (it == m_kinds.end()) {
            TElfInfo info;
            const bool ok = ReadElfFile(candidate, info);
            it = m_kinds.insert(candidate, ok ? std::optional<TElfInfo>(info) : std::nullopt);
        }
        return it->has_value() && ElfCompatible(requester, **it) ? QDir::cleanPath(candidate)
                                                                  : QString();
    }

    const QList<TLdCacheEntry> &Cache()
    {
        if (!m_cacheRead) {
            m_cacheRead = true;
            if (!m_env.ldCacheFile.isEmpty())
                m_cache = ReadLdCache(TMappedFile(m_env.ldCacheFile).data());
        }
        return m_cache;
    }

    const TDependencyEnvironment &m_env;
    QString m_programDir;
    bool m_pe = false;
    quint16 m_peMachine = 0;
    QHash<QString, quint16> m_peMachines;
    TElfInfo m_program;
    QString m_programOrigin;
    QStringList m_found;
    QSet<QString> m_keys;
    QHash<QString, QStringList> m_listings;
    QHash<QString, std::optional<TElfInfo>> m_kinds;
    QList<TLdCacheEntry> m_cache;
    bool m_cacheRead = false;
};

} // namespace

TDependencyEnvironment TDependencyEnvironment::Of()
{
    TDependencyEnvironment env;
    env.currentDir = QDir::currentPath();
    for (const QString &dir : qEnvironmentVariable("PATH").split(QDir::listSeparator()))
        if (!dir.isEmpty())
            env.searchPath.append(dir);
    env.ldCacheFile = QStringLiteral("/etc/ld.so.cache");
    // The multiarch directories first, as Debian's loader searches them; libraries of another
    // machine found anywhere here are passed over by the kind check.
    for (const char *triplet : {"x86_64-linux-gnu", "aarch64-linux-gnu", "i386-linux-gnu",
                                "arm-linux-gnueabihf"}) {
        env.defaultDirs << QStringLiteral("/lib/%1").arg(QLatin1String(triplet))
                        << QStringLiteral("/usr/lib/%1").arg(QLatin1String(triplet));
    }
    env.defaultDirs << QStringLiteral("/lib64") << QStringLiteral("/usr/lib64")
                    << QStringLiteral("/lib") << QStringLiteral("/usr/lib");
    return env;
}

bool IsSystemDll(const QString &fileName)
{
    static const QStringList system = {
        QStringLiteral("kernel32.dll"), QStringLiteral("gdi32.dll"),
        QStringLiteral("msvcrt.dll"),   QStringLiteral("user32.dll"),
        QStringLiteral("ws2_32.dll"),   QStringLiteral("advapi32.dll"),
        QStringLiteral("winmm.dll"),    QStringLiteral("wsock32.dll"),
        QStringLiteral("imm32.dll"),    QStringLiteral("ntdll.dll"),
        QStringLiteral("rpcrt4.dll"),   QStringLiteral("ole32.dll"),
        QStringLiteral("shell32.dll")};
    return system.contains(fileName, Qt::CaseInsensitive);
}

bool IsBaseSystemLibrary(const QString &fileName)
{
    // The C library's own parts (one package on every system, versioned together) and the
    // compiler support library it needs; the C++ runtime is deployed, as a target's may be
    // older than the one the program was built against.
    static const QSet<QString> exact = {
        QStringLiteral("libc.so.6"),          QStringLiteral("libm.so.6"),
        QStringLiteral("libmvec.so.1"),       QStringLiteral("libpthread.so.0"),
        QStringLiteral("libdl.so.2"),         QStringLiteral("librt.so.1"),
        QStringLiteral("libutil.so.1"),       QStringLiteral("libresolv.so.2"),
        QStringLiteral("libnsl.so.1"),        QStringLiteral("libanl.so.1"),
        QStringLiteral("libBrokenLocale.so.1"), QStringLiteral("libthread_db.so.1"),
        QStringLiteral("libc_malloc_debug.so.0"), QStringLiteral("libgcc_s.so.1"),
        QStringLiteral("linux-vdso.so.1"),    QStringLiteral("linux-gate.so.1")};
    return exact.contains(fileName) || fileName.startsWith(QLatin1String("ld-linux"))
           || fileName.startsWith(QLatin1String("ld64.so")) || fileName == QLatin1String("ld.so.1")
           || fileName.startsWith(QLatin1String("libnss_"))
           || fileName.startsWith(QLatin1String("ld-musl-"));
}

void ListDllDependencies(const QString &executable, QStringList &output,
                         const TDependencyEnvironment &env)
{
    output.clear();
    if (executable.isEmpty())
        return;
    TWalker walker(executable, env);
    output = walker.Run(executable);
}
