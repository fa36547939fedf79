// Helpers of the qmt suites: starting the real qmt directly or the way the IDE does, projects
// saved through the project model, and the IDE's own recogniser over what qmt printed.
#pragma once

#include "feutils/feutils.h"
#include "driver/processrunner.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

inline const QString Qmt = QStringLiteral(QV_BIN_DIR "/qmt");

inline QString Quoted(const QString &s) { return '"' + s + '"'; }

struct TRun {
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

inline QStringList Lines(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A program started directly, to see its exit code.
inline TRun Start(const QString &program, const QStringList &args, const QString &dir,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    TRun r;
    if (!p.waitForStarted(-1) || !p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = Lines(p.readAllStandardOutput());
    r.err = Lines(p.readAllStandardError());
    return r;
}

// qmt started the way the IDE starts it: items joined with blanks, run in dir, the echoed
// command line dropped from the error lines.
inline TRun ThroughRunner(const QStringList &items, const QString &dir)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir);
    TStringListSink out;
    TStringListSink err;
    RunProcess(items, Qmt, &out, &err, QStringLiteral("test"), false);
    QDir::setCurrent(previous);
    TRun r;
    r.out = out.lines;
    r.err = err.lines.mid(1);
    return r;
}

inline QList<TErrorLineMatch> Recognised(const QStringList &lines)
{
    QList<TErrorLineMatch> found;
    for (const QString &l : lines)
        if (MatchErrorLine(l).matched)
            found << MatchErrorLine(l);
    return found;
}

inline void Write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteAll(path, text);
}

// A project saved through the project model, so the makefile is the one the IDE writes.
inline QString MakeProject(const QString &dir, const QString &name, int type,
                           const QString &mainFile, const QMap<QString, QByteArray> &files,
                           const QStringList &includeDirs = {})
{
    TFEConfig config;
    config.phpExtensions = {"php", "inc"};
    config.htmlExtensions = {"htm", "html"};
    config.xmlExtensions = {"xml"};
    TProjectProp p(&config);
    QDir().mkpath(dir);
    p.projectDirectory = dir;
    p.projectName = name;
    p.projectType = type;
    p.microWebPort = "8080";
    for (auto it = files.begin(); it != files.end(); ++it) {
        Write(dir + '/' + it.key(), it.value());
        p.AddFile(dir + '/' + it.key(), true, false);
    }
    p.mainFile = mainFile;
    p.includeDirs = includeDirs;
    p.MarkOpen();
    if (!p.WriteMakeFile())
        return QString();
    return p.MakeFileName();
}

inline QString PhpVersionHere()
{
    QProcess p;
    p.start("php", {"-r", "echo PHP_VERSION;"});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// One answer of "qmt --checker": its generation and error lines; false when the checker ended.
inline bool ReadCheckerAnswer(QProcess &checker, qint64 &generation, QStringList &lines)
{
    QByteArray buffer;
    lines.clear();
    int count = -1;
    for (;;) {
        const qsizetype nl = buffer.indexOf('\n');
        if (nl < 0) {
            if (!checker.waitForReadyRead(-1))
                return false;
            buffer += checker.readAllStandardOutput();
            continue;
        }
        const QByteArray line = buffer.left(nl);
        buffer.remove(0, nl + 1);
        if (count < 0) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts.at(0) != "answer")
                return false;
            generation = parts.at(1).toLongLong();
            count = parts.at(2).toInt();
        } else {
            lines << QString::fromUtf8(line);
        }
        if (lines.size() == count)
            return true;
    }
}
