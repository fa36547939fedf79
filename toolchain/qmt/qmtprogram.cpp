// Writing built programs. The archive is written here, not by PHP's Phar class, so that a
// build needs no writable-phar setting and no PHP process, and streams each file through
// once to pack it (its CRC-32 is taken in a first pass over the page cache).
#include "qmtprogram.h"

#include "qmtenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>
#include <zlib.h>

namespace {

// The start code. It runs in three settings: started from the shell (the command line
// interpreter; it may start PHP again with the right SAPI and "-d" items, through qmt when
// qmt is there), under php-cgi (a CGI request), and as the router of PHP's web server. PHP
// finds the archive at the first mention of the halt call, so the code never names it.
// Everything it needs lives inside one closure, so the main file runs in the global scope
// without any variable of the start code.
constexpr const char StubTemplate[] = R"PHP(#!/usr/bin/env php
<?php
@MARKER@
// A program built by qmt: the project's files are packed at the end of this file; this
// code finds the PHP it needs and runs the main file from inside it.
if ((require (static function () {
    $q = [
        'name' => @NAME@,
        'type' => @TYPE@,
        'main' => @MAIN@,
        'dir' => @DIR@,
        'include' => @INCLUDE@,
        'ini' => @INI@,
        'qmt' => @QMT@,
        'cgi' => @CGI@,
        'port' => @PORT@,
    ];
    $self = __FILE__;
    Phar::mapPhar();
    $root = 'phar://' . $self . '/';
    $find = static function (string $name) {
        if (strpos($name, '/') !== false) {
            return is_file($name) && is_executable($name) ? $name : null;
        }
        foreach (explode(PATH_SEPARATOR, (string) getenv('PATH')) as $d) {
            if ($d !== '' && is_file("$d/$name") && is_executable("$d/$name")) {
                return "$d/$name";
            }
        }
        return null;
    };
    // QMT_DRY_RUN=1: Deploy's check that the program starts where it was installed. It
    // takes the usual way to its PHP, then checks instead of running the project.
    $dry = getenv('QMT_DRY_RUN') === '1';
    if (PHP_SAPI === 'cli' && getenv('QMT_PROGRAM') !== $self) {
        // Settings PHP takes only on its command line mean starting it again.
        $again = false;
        $items = [];
        foreach ($q['ini'] as [$k, $v]) {
            $items[] = '-d';
            $items[] = "$k=$v";
            $now = ini_get($k);
            if ($now !== false && (string) $now !== $v && @ini_set($k, $v) === false) {
                $again = true;
            }
        }
        $args = array_slice($_SERVER['argv'], 1);
        $env = getenv();
        $env['QMT_PROGRAM'] = $self;
        $qmt = $find($q['qmt']);
        $cmd = null;
        if ($q['type'] === 3 || $q['type'] === 5) {
            $cgi = $find($q['cgi']) ?? $find('php-cgi');
            if ($cgi === null) {
                fwrite(STDERR, $q['name'] . ": php-cgi was not found\n");
                exit(127);
            }
            $stat = @fstat(STDIN);
            $method = (string) getenv('REQUEST_METHOD');
            if ($dry) {
                $cmd = array_merge([$cgi, '-q'], $items, ['-f', $self]);
            } elseif ($q['type'] === 3 && $stat && ($stat['mode'] & 0170000) === 0140000) {
                // Spawned by a FastCGI server: PHP serves its requests.
                $cmd = array_merge([$cgi], $items);
            } elseif ($method !== '') {
                // Started by a web server: the request is in the environment. Without a
                // main file the script the server named is run from inside the program.
                $env['QMT_SCRIPT_FILENAME'] = (string) getenv('SCRIPT_FILENAME');
                $env['SCRIPT_FILENAME'] = $self;
                $env['REDIRECT_STATUS'] = $env['REDIRECT_STATUS'] ?? '200';
                $cmd = array_merge([$cgi], $items);
            } elseif ($q['main'] === '') {
                fwrite(STDERR, $q['name'] . " has no main file: it runs from a web server\n");
                exit(2);
            } else {
                $cmd = array_merge([$cgi, '-q'], $items, ['-f', $self, '--'], $args);
            }
        } elseif ($q['type'] === 4 && !$dry) {
            $cmd = array_merge([PHP_BINARY], $items,
                               ['-S', '127.0.0.1:' . $q['port'], '-t', dirname($self), $self]);
        } elseif ($again || $qmt !== null || $dry) {
            $cmd = array_merge([PHP_BINARY], $items, [$self], $args);
        }
        if ($cmd !== null) {
            // Through qmt the program's PHP diagnostics come out in the IDE's form.
            if ($qmt !== null) {
                $cmd = array_merge([$qmt, '--exec'], $cmd);
            }
            if (function_exists('pcntl_exec')) {
                @pcntl_exec($cmd[0], array_slice($cmd, 1), $env);
            }
            $p = proc_open($cmd, [STDIN, STDOUT, STDERR], $pipes, null, $env);
            exit($p === false ? 127 : proc_close($p));
        }
    }
    if ($dry) {
        $fail = static function (string $why) use ($q) {
            fwrite(fopen('php://stderr', 'w'), $q['name'] . ": $why\n");
            exit(1);
        };
        $loaded = array_map('strtolower',
                            array_merge(get_loaded_extensions(), get_loaded_extensions(true)));
        foreach ($q['ini'] as [$k, $v]) {
            if ($k === 'extension' || $k === 'zend_extension') {
                $name = strtolower(preg_replace('/^php_|\.(so|dll)$/i', '', basename($v)));
                $found = false;
                foreach ($loaded as $e) {
                    $found = $found || $e === $name || str_ends_with($e, " $name");
                }
                if (!$found) {
                    $fail("the PHP extension $v does not load");
                }
            }
        }
        if ($q['main'] !== '' && !is_file($root . $q['main'])) {
            $fail('its main file ' . $q['main'] . ' is missing');
        }
        echo $q['name'] . " starts\n";
        exit(0);
    }
    if ($q['include']) {
        $paths = ['.'];
        foreach ($q['include'] as $d) {
            $paths[] = $root . $d;
        }
        foreach (explode(PATH_SEPARATOR, get_include_path()) as $d) {
            if ($d !== '' && !in_array($d, $paths, true)) {
                $paths[] = $d;
            }
        }
        set_include_path(implode(PATH_SEPARATOR, $paths));
    }
    if ($q['main'] !== '') {
        return $root . $q['main'];
    }
    // No main file: the request names a file of the project directory.
    $asked = (string) getenv('QMT_SCRIPT_FILENAME');
    if ($asked !== '' && $asked !== $self && strpos("$asked/", '/../') === false) {
        if (is_file($root . ltrim($asked, '/'))) {
            return $root . ltrim($asked, '/');
        }
        if (is_file($asked)) {
            return $asked;
        }
    }
    $path = PHP_SAPI === 'cli-server'
        ? (string) parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH)
        : (string) ($_SERVER['PATH_INFO'] ?? '');
    $rel = trim(rawurldecode($path), '/');
    if ($rel === '') {
        $rel = 'index.php';
    }
    $file = $root . $q['dir'] . '/' . $rel;
    if (strpos("/$rel/", '/../') !== false || !is_file($file)) {
        http_response_code(404);
        echo "Not found\n";
        exit(0);
    }
    if (strtolower(pathinfo($rel, PATHINFO_EXTENSION)) !== 'php') {
        $types = ['html' => 'text/html', 'htm' => 'text/html', 'css' => 'text/css',
                  'js' => 'text/javascript', 'json' => 'application/json',
                  'png' => 'image/png', 'jpg' => 'image/jpeg', 'jpeg' => 'image/jpeg',
                  'gif' => 'image/gif', 'svg' => 'image/svg+xml', 'ico' => 'image/x-icon',
                  'txt' => 'text/plain', 'xml' => 'text/xml', 'pdf' => 'application/pdf'];
        $ext = strtolower(pathinfo($rel, PATHINFO_EXTENSION));
        header('Content-Type: ' . ($types[$ext] ?? 'application/octet-stream'));
        readfile($file);
        exit(0);
    }
    return $file;
})()) === false && PHP_SAPI === 'cli-server') {
    // The main file routes the web server: "false" asks for the file itself.
    http_response_code(404);
    echo "Not found\n";
}
__HALT_COMPILER(); ?>
)PHP";

QByteArray PhpString(const QByteArray &bytes)
{
    QByteArray s = bytes;
    s.replace('\\', "\\\\");
    s.replace('\'', "\\'");
    return '\'' + s + '\'';
}

// Paths and names go through QFile::encodeName, so the literal holds the same bytes the file
// system uses for them.
QByteArray PhpString(const QString &text)
{
    return PhpString(QFile::encodeName(text));
}

// Joins items that are already PHP literals. No items gives "[]", an empty array, which the start
// code's if ($q['include']) takes as false, so it leaves include_path alone.
QByteArray PhpList(const QList<QByteArray> &items)
{
    QByteArray s = "[";
    for (qsizetype i = 0; i < items.size(); ++i)
        s += (i ? ", " : "") + items.at(i);
    return s + ']';
}

} // namespace

QString ProjectTypeName(int type)
{
    // Any type without a case of its own, ptConsole among them, is named a console program.
    switch (type) {
    case ptGtk: return QStringLiteral("desktop program");
    case ptLibrary: return QStringLiteral("library");
    case ptFastCGI: return QStringLiteral("FastCGI program");
    case ptMicroWeb: return QStringLiteral("web server program");
    case ptCGI: return QStringLiteral("CGI program");
    default: return QStringLiteral("console program");
    }
}

namespace {

void Put32(QByteArray &out, quint32 v)
{
    // Appends v as four bytes, lowest first, which is the byte order of the PHAR manifest:
    // 0x00010000 becomes 00 00 01 00.
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff),
                       char((v >> 24) & 0xff)};
    out.append(b, 4);
}

quint32 Crc(quint32 crc, const QByteArray &bytes)
{
    // Carries a running zlib CRC-32 over one more block. Blocks are at most Chunk bytes, so the
    // size fits uInt.
    return quint32(
        crc32(crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

// Both passes over a file read it in blocks of 1 MiB, so memory use does not grow with the file.
constexpr qint64 Chunk = 1 << 20;

// What the manifest records about one file before its contents are written: the byte count, the
// CRC-32 of those bytes and the modification time in seconds.
struct TPacked {
    qint64 size = 0;
    quint32 crc = 0;
    quint32 time = 0;
};

// First pass over a file: it sums the size and CRC-32 without keeping the bytes. An empty file
// gives size 0 and the initial CRC of crc32(0, nullptr, 0). A read error also ends the loop with
// an empty block, so success is judged by f.error() at the end, not by the loop.
bool Measure(const QString &source, TPacked *packed)
{
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    packed->crc = quint32(crc32(0, nullptr, 0));
    packed->size = 0;
    for (;;) {
        const QByteArray block = f.read(Chunk);
        if (block.isEmpty())
            break;
        packed->crc = Crc(packed->crc, block);
        packed->size += block.size();
    }
    const qint64 mtime = QFileInfo(f).lastModified().toSecsSinceEpoch();
    // The manifest holds the time in 32 bits. A time before 1970 becomes 0, and one past
    // 0xffffffff seconds becomes 0xffffffff.
    packed->time = quint32(qBound<qint64>(0, mtime, 0xffffffffLL));
    return f.error() == QFileDevice::NoError;
}

} // namespace

bool IsQmtProgram(const QByteArray &head)
{
    // head is the start of a file. The marker may stand anywhere in it, but the interpreter line
    // must open it exactly, with a plain \n line end.
    return (head.startsWith("#!/usr/bin/env php\n") && head.contains(ProgramMarker))
           || (head.startsWith("#!/bin/sh\n") && head.contains(ScriptMarker));
}

QByteArray ArchiveName(const QString &absolutePath)
{
    // The path is cleaned before the leading slashes are dropped, so "/a//b/../c.php" gives
    // "a/c.php". A relative path stays relative.
    QByteArray name = QFile::encodeName(QDir::cleanPath(absolutePath));
    while (name.startsWith('/'))
        name.remove(0, 1);
    return name;
}

QByteArray ProgramStub(const TProgramRecipe &recipe)
{
    // Fills each @...@ placeholder of StubTemplate with PHP data. Names and paths are quoted by
    // PhpString, the type and port are bare numbers, and lists are built by PhpList.
    const TQmtProject &p = recipe.project;
    QList<QByteArray> include;
    for (const QString &d : recipe.includeDirs)
        if (!d.contains(QLatin1Char(':'))) // the separator of include_path
            include << PhpString(ArchiveName(d));
    QList<QByteArray> ini;
    // Each setting becomes a two-item array, as in ['memory_limit', '256M'], which the start code
    // reads with foreach ($q['ini'] as [$k, $v]).
    for (const auto &[name, value] : recipe.ini)
        ini << "[" + PhpString(name) + ", " + PhpString(value) + "]";
    bool ok = false;
    const int port = p.microWebPort.toInt(&ok);
    // The marker shows the main file relative to the project directory, while @MAIN@ below gets
    // its full archive name.
    const QString mainName = QDir(p.directory).relativeFilePath(p.mainFile);
    QByteArray stub(StubTemplate);
    const QString marker =
        QStringLiteral("%1 %2, %3 built from %4")
            .arg(QLatin1String(ProgramMarker), p.name, ProjectTypeName(p.type),
                 p.mainFile.isEmpty() ? QStringLiteral("no main file") : mainName);
    // A line break in a name would end the comment early.
    stub.replace("@MARKER@", marker.simplified().toUtf8());
    stub.replace("@NAME@", PhpString(p.name));
    stub.replace("@TYPE@", QByteArray::number(p.type));
    // No main file gives '', the value the start code tests before it serves the file a request
    // names.
    stub.replace("@MAIN@",
                 p.mainFile.isEmpty() ? QByteArray("''") : PhpString(ArchiveName(p.mainFile)));
    stub.replace("@DIR@", PhpString(ArchiveName(p.directory)));
    stub.replace("@INCLUDE@", PhpList(include));
    stub.replace("@INI@", PhpList(ini));
    stub.replace("@QMT@", PhpString(recipe.qmtPath));
    // An empty phpCgi leaves "php-cgi" for the start code to look up on PATH.
    stub.replace("@CGI@",
                 PhpString(recipe.phpCgi.isEmpty() ? QStringLiteral("php-cgi") : recipe.phpCgi));
    // A port that is not a number, or lies outside 1 to 65535, falls back to 8080: "80a" and
    // "70000" both give 8080.
    stub.replace("@PORT@", QByteArray::number(ok && port > 0 && port < 65536 ? port : 8080));
    // The archive begins right after the closing tag and its line end.
    stub.chop(1);
    return stub + "\r\n";
}

QList<TPharFile> ProgramFiles(const TProgramRecipe &recipe)
{
    // Duplicates are dropped by archive name, so the first path that maps to a name wins, and
    // project files come before include directory files. Left-out paths are matched after
    // cleaning. Paths that are not regular files, such as a missing source, are skipped without a
    // message.
    QList<TPharFile> files;
    QSet<QByteArray> names;
    QSet<QString> leaveOut;
    for (const QString &f : recipe.leaveOut)
        leaveOut.insert(QDir::cleanPath(f));
    auto add = [&](const QString &path) {
        const QString clean = QDir::cleanPath(path);
        const QByteArray name = ArchiveName(clean);
        if (leaveOut.contains(clean) || name.isEmpty() || names.contains(name))
            return;
        if (!QFileInfo(clean).isFile())
            return;
        names.insert(name);
        files.append({clean, name});
    };
    for (const QString &f : recipe.project.allFiles)
        add(f);
    for (const QString &dir : recipe.includeDirs) {
        // Hidden files and folders (version control, editor state) stay out.
        QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList found;
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(dir).relativeFilePath(path);
            // Tested on the path relative to the include directory, so a dot in the directory's
            // own path does not count: ".git/config" and "src/.cache/x" are skipped, "src/a.php"
            // is kept.
            if (rel.startsWith(QLatin1Char('.')) || rel.contains(QLatin1String("/.")))
                continue;
            if (it.fileInfo().isFile())
                found << path;
        }
        // Sorting gives the archive the same order whatever order the directory lists its entries
        // in.
        found.sort();
        for (const QString &f : found)
            add(f);
    }
    return files;
}

bool WritePhar(const QString &output, const QByteArray &stub, const QList<TPharFile> &files,
               QString *error)
{
    // Two passes: Measure reads every file to fill the manifest, then the files are read again and
    // copied. A file over 0xffffffff bytes, or one that cannot be read, stops the build before
    // anything is written.
    QList<TPacked> packed;
    packed.reserve(files.size());
    for (const TPharFile &f : files) {
        TPacked p;
        if (!Measure(f.source, &p) || p.size > 0xffffffffLL) {
            *error = QStringLiteral("cannot pack %1 into the program").arg(f.source);
            return false;
        }
        packed << p;
    }
    // The manifest's own length comes before it, so it is built whole in memory before head is put
    // together.
    QByteArray manifest;
    Put32(manifest, quint32(files.size()));
    manifest.append("\x11\x00", 2); // API 1.1.0, as PHP writes archives without directories
    Put32(manifest, 0x00010000);    // signed
    Put32(manifest, 0);             // no alias
    Put32(manifest, 0);             // no metadata
    for (qsizetype i = 0; i < files.size(); ++i) {
        Put32(manifest, quint32(files.at(i).name.size()));
        manifest += files.at(i).name;
        // Files are stored as they are, so the uncompressed and compressed sizes are both the
        // measured size.
        Put32(manifest, quint32(packed.at(i).size));
        Put32(manifest, packed.at(i).time);
        Put32(manifest, quint32(packed.at(i).size));
        Put32(manifest, packed.at(i).crc);
        // Per-file flags: permission bits 0644 and no compression bit, which matches the equal
        // sizes above. The last word is a zero metadata length.
        Put32(manifest, 0644);
        Put32(manifest, 0);
    }
    // The stub, the manifest length and the manifest form one block, written and hashed before any
    // contents.
    QByteArray head = stub;
    Put32(head, quint32(manifest.size()));
    head += manifest;

    const QFileInfo out(output);
    // The temporary file sits in the output's own directory, hidden by its leading dot, so the
    // final rename stays on one file system and replaces output in one step. QTemporaryFile fills
    // in the XXXXXX.
    QTemporaryFile temp(out.absolutePath() + QStringLiteral("/.") + out.fileName()
                        + QStringLiteral("-XXXXXX"));
    if (!temp.open()) {
        *error = QStringLiteral("cannot write %1: %2").arg(output, temp.errorString());
        return false;
    }
    // The SHA-1 covers every byte written before the tail: stub, manifest and contents, in that
    // order.
    QCryptographicHash signature(QCryptographicHash::Sha1);
    bool written = true;
    // written turns false at the first short write and stays false; the copy loop and the tail
    // step check it.
    auto write = [&](const QByteArray &bytes) {
        signature.addData(bytes);
        written = written && temp.write(bytes) == bytes.size();
    };
    write(head);
    for (qsizetype i = 0; i < files.size() && written; ++i) {
        QFile in(files.at(i).source);
        quint32 crc = quint32(crc32(0, nullptr, 0));
        qint64 size = 0;
        if (!in.open(QIODevice::ReadOnly)) {
            written = false;
            break;
        }
        for (;;) {
            const QByteArray block = in.read(Chunk);
            if (block.isEmpty())
                break;
            crc = Crc(crc, block);
            size += block.size();
            write(block);
        }
        // The manifest already holds the measured size and CRC, so a file that changed between the
        // passes would make the archive disagree with itself. Returning here leaves temp to be
        // removed when it goes out of scope.
        if (crc != packed.at(i).crc || size != packed.at(i).size) {
            *error =
                QStringLiteral("%1 changed while the program was written").arg(files.at(i).source);
            return false;
        }
    }
    // Tail: the 20-byte SHA-1, the signature type 2 for SHA-1, then the four bytes "GBMB" that PHP
    // looks for at the very end.
    QByteArray tail = signature.result();
    Put32(tail, 0x0002); // SHA-1
    tail += "GBMB";
    written = written && temp.write(tail) == tail.size() && temp.flush();
    if (!written) {
        *error = QStringLiteral("cannot write %1: %2").arg(output, temp.errorString());
        return false;
    }
    temp.close();
    // rwxr-xr-x, so the program can start through its interpreter line. std::rename replaces any
    // existing output.
    if (!temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                             | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                             | QFileDevice::ExeGroup | QFileDevice::ReadOther
                             | QFileDevice::ExeOther)
        || std::rename(QFile::encodeName(temp.fileName()).constData(),
                       QFile::encodeName(output).constData())
               != 0) {
        *error = QStringLiteral("cannot write %1").arg(output);
        return false;
    }
    // The file now lives at output, so it must not be auto-removed when temp is destroyed.
    temp.setAutoRemove(false);
    return true;
}
