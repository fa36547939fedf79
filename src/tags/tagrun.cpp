// Runs of the tags tool: over a whole project into its tag file, with progress from the
// tool's ">>>" lines, and over one file straight into a store.
#include "tagmanager.h"

#include "common/fileio.h"
#include "common/progressdialog.h"
#include "common/userdialogs.h"
#include "driver/processrunner.h"
#include "settings/feconfig.h"

#include <QDir>
#include <QSet>
#include <QFileInfo>

namespace {

QString Quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Makes a directory current for the life of the object.
class TCurrentDirScope {
public:
    // Saves the current directory before changing it; an empty dir leaves the current directory
    // alone, and the destructor still restores the saved one.
    explicit TCurrentDirScope(const QString &dir) : m_saved(QDir::currentPath())
    {
        if (!dir.isEmpty())
            QDir::setCurrent(dir);
    }
    // Runs on every way out of the scope, an exception from WriteFileAtomic included, so a failed
    // write never leaves the process in the project directory.
    ~TCurrentDirScope() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

// The files with syntax errors go on record with their tags, so that an editor opened on one
// later marks its error without running the tool again. Readers skip "!" lines.
QByteArray ErrorLines(TErrorTable &errors)
{
    QByteArray bytes;
    // The table's cursor is shared, so it is rewound before the walk or earlier calls would cut
    // the list short.
    errors.Restart();
    while (errors.Next()) {
        const TErrorData *e = errors.CurrentValue();
        QString msg = e ? e->Msg : QString();
        // The message is the fourth tab-separated field that UpdateProjectTags reads back with
        // split('\t'), so a tab inside it would cut it short.
        msg.replace(QLatin1Char('\t'), QLatin1Char(' '));
        bytes += QStringLiteral("%1\t%2\t%3\t%4\n")
                     .arg(QLatin1String(TTagManager::ErrorLineMark), errors.CurrentKey())
                     .arg(e ? e->Line : 0)
                     .arg(msg)
                     .toUtf8();
    }
    return bytes;
}

// The file a tag line (or an error line) is about: its second field.
QByteArray FileField(const QByteArray &line)
{
    // For "foo\t/p/a.php\t5" this returns "/p/a.php"; with no second tab it is the rest of the
    // line, and with no tab at all it is empty.
    const int first = line.indexOf('\t');
    if (first < 0)
        return {};
    const int second = line.indexOf('\t', first + 1);
    return line.mid(first + 1, second < 0 ? -1 : second - first - 1);
}

} // namespace

// Splits by hand rather than with a regex, so " >>> # 5" yields an empty first piece and is
// ignored.
void TTagManager::ProjectTagProgress(const QString &line)
{
    // Every whitespace character separates; two in a row give an empty piece.
    QStringList pieces;
    QString piece;
    for (QChar c : line) {
        if (c.isSpace()) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.append(piece);
    // Only lines whose first piece is exactly ">>>" drive the progress dialog; all other tool
    // output is ignored here.
    if (pieces.value(0) != QLatin1String(">>>"))
        return;
    IProgressDialog *progress = ProgressDialog();
    if (!progress)
        return;
    // For ">>> # 42" the range is 0..43, one step for this line plus one per file, and the dialog
    // is shown and stepped once.
    if (pieces.value(1) == QLatin1String("#") && pieces.size() >= 3) {
        const int files = pieces[2].toInt(); // not a number: 0
        progress->SetCaption(QStringLiteral("Tagging project..."));
        progress->SetRange(0, files + 1);
        progress->Show();
        progress->StepIt();
    } else if (progress->IsVisible()) {
        progress->StepIt();
    }
}

bool TTagManager::TagProject(const QString &makeFile, const QString &projectDir,
                             TErrorTable &errors, const QString &tagsFile)
{
    // The tool runs with the project directory current; the scope restores the old one when
    // TagProject returns or throws.
    TCurrentDirScope cwd(projectDir);
    const QStringList args = {QStringLiteral("-p"), QStringLiteral("--limit-defs"),
                              QStringLiteral("3"), QStringLiteral("-m"), Quoted(makeFile)};
    TStringListSink out, err;
    // An empty binary path is passed when no config is set; the last argument routes the run's
    // lines to ProjectTagProgress.
    RunProcess(args, m_config ? m_config->qmttagsBinary : QString(), &out, &err,
               QStringLiteral("Tagging project source files"), false, {},
               [](const QString &line) { ProjectTagProgress(line); });
    // Errors are parsed only when the error stream has two lines or more; the result is
    // ParseErrorLines' answer, false otherwise.
    const bool result = err.lines.size() > 1 && ParseErrorLines(err.lines, errors);
    // Error records go first and are written only when parsing succeeded, then every tag line with
    // its own newline.
    QByteArray bytes = result ? ErrorLines(errors) : QByteArray();
    for (const QString &line : out.lines)
        bytes += line.toUtf8() + '\n';
    // Raises EFileError when the file cannot be written whole; an old one then stays.
    FileIO::WriteFileAtomic(tagsFile, bytes);
    return result;
}

bool TTagManager::UpdateProjectTags(const QString &projectDir, const QStringList &changed,
                                    TErrorTable &errors, const QString &tagsFile)
{
    // Raises EFileError when there is no tag file to update: the caller tags the project.
    const QByteArray old = FileIO::ReadFile(tagsFile);
    // Changed names are matched byte for byte against each line's second field, so they must be
    // spelt as the tag file spells them.
    QSet<QByteArray> gone;
    for (const QString &name : changed)
        gone.insert(name.toUtf8());
    // The tab after the mark keeps a line whose first field merely begins with the mark from being
    // read as an error line.
    const QByteArray errorMark = QByteArray(ErrorLineMark) + '\t';
    QByteArray kept;
    // Errors are rebuilt from the kept error lines plus the new run, so stale entries of changed
    // files disappear.
    errors.Clear();
    for (qsizetype at = 0; at < old.size();) {
        qsizetype end = old.indexOf('\n', at);
        // A last line without a newline still counts, ending at the end of the data.
        if (end < 0)
            end = old.size();
        const QByteArray line = old.mid(at, end - at);
        at = end + 1;
        // Both the tags and the error records of a changed file are dropped; the new run supplies
        // them again.
        if (line.isEmpty() || gone.contains(FileField(line)))
            continue;
        if (!line.startsWith(errorMark)) {
            kept += line + '\n';
            continue;
        }
        // An unchanged file keeps the error it was recorded with.
        const QList<QByteArray> f = line.split('\t');
        // Fields are mark, file, line, message; a missing field gives an empty string or 0.
        errors.SetValue(QString::fromUtf8(f.value(1)),
                        new TErrorData{f.value(2).toInt(), QString::fromUtf8(f.value(3))});
    }
    TStringListSink out, err;
    // With nothing changed no tool runs, err stays empty, and the file is rewritten from the kept
    // lines alone.
    if (!changed.isEmpty()) {
        TCurrentDirScope cwd(projectDir);
        QStringList args = {QStringLiteral("--limit-defs"), QStringLiteral("3")};
        for (const QString &name : changed)
            args << Quoted(name);
        RunProcess(args, m_config ? m_config->qmttagsBinary : QString(), &out, &err,
                   QStringLiteral("Tagging changed source files"), false);
    }
    TErrorTable found;
    // New errors are copied into errors under their file names, so ErrorLines writes old and new
    // records together.
    if (err.lines.size() > 1 && ParseErrorLines(err.lines, found)) {
        found.Restart();
        while (found.Next())
            if (const TErrorData *e = found.CurrentValue())
                errors.SetValue(found.CurrentKey(), new TErrorData(*e));
    }
    QByteArray bytes = ErrorLines(errors) + kept;
    for (const QString &line : out.lines)
        bytes += line.toUtf8() + '\n';
    FileIO::WriteFileAtomic(tagsFile, bytes);
    // True when any error is on record, kept or new, unlike TagProject, which reports only the
    // current run.
    return errors.Count() > 0;
}

bool TTagManager::TagFile(const QString &fileName, int langFlag, TErrorTable &errors,
                          bool showProgress, const QString &realFileName)
{
    // Returns false without running the tool when tagging is off, the file is missing, or its
    // extension is not listed.
    if (!m_config || !m_config->tagsEnabled || !QFileInfo::exists(fileName)
        || !HasExtensionInList(fileName, m_config->phpExtensions))
        return false;
    QStringList args;
    // Only langFlag 1 adds "-5"; every other value adds nothing.
    if (langFlag == 1)
        args << QStringLiteral("-5");
    args << Quoted(fileName);
    TStringListSink out, err;
    RunProcess(args, m_config->qmttagsBinary, &out, &err, QStringLiteral("Tagging source file"),
               showProgress);
    return TakeFileRun(out.lines, err.lines, errors, realFileName);
}

bool TTagManager::TakeFileRun(const QStringList &outLines, const QStringList &errLines,
                              TErrorTable &errors, const QString &realFileName)
{
    bool result = false;
    // If the error lines cannot be parsed, they are shown whole in a message box and the result
    // stays false; tags are still parsed either way.
    if (errLines.size() > 1) {
        if (ParseErrorLines(errLines, errors))
            result = true;
        else
            UserDialogs().MessageBox(TMsgKind::Error, QString(),
                                     JoinStrings(errLines, QStringLiteral("\r\n")), mbOK, mrOK);
    }
    // A copy, because ParseTags is handed a non-const list while the input is const.
    QStringList lines = outLines;
    ParseTags(lines, QString(), realFileName);
    return result;
}

TTagFileJob::~TTagFileJob()
{
    if (!m_process)
        return;
    // Disconnecting first keeps the finished and error handlers, which call back into this job,
    // from firing while the process is killed.
    m_process->disconnect();
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(); // a killed child ends at once
    }
}

bool TTagFileJob::Start(const QString &fileName, int langFlag, std::function<void()> finished)
{
    if (!m_config || !m_config->tagsEnabled || !QFileInfo::exists(fileName)
        || !HasExtensionInList(fileName, m_config->phpExtensions))
        return false;
    const QString tool = m_config->qmttagsBinary;
    const QFileInfo toolInfo(tool);
    // Unlike TagFile, the binary is checked here, so a missing or non-executable tool fails Start
    // instead of failing later.
    if (tool.isEmpty() || !toolInfo.isFile() || !toolInfo.isExecutable())
        return false;
    QStringList args;
    if (langFlag == 1)
        args << QStringLiteral("-5");
    // The file goes unquoted to QProcess, which passes each argument separately; only the
    // displayed command line quotes it.
    args << fileName;
    // Finish puts this text first in the error lines, so TakeFileRun's "more than one line" test
    // means the tool itself wrote something.
    m_commandLine = CommandLineText(tool, langFlag == 1 ? QStringList{args[0], Quoted(fileName)}
                                                        : QStringList{Quoted(fileName)});
    m_out.clear();
    m_err.clear();
    // Each Start makes a new process and drops the buffers of the previous run.
    m_process = std::make_unique<QProcess>();
    QProcess *p = m_process.get();
    QObject::connect(p, &QProcess::readyReadStandardOutput, p,
                     [this, p] { m_out += p->readAllStandardOutput(); });
    QObject::connect(p, &QProcess::readyReadStandardError, p,
                     [this, p] { m_err += p->readAllStandardError(); });
    // The streams are drained once more before the callback, so Finish sees all of the output.
    QObject::connect(p, &QProcess::finished, p, [this, p, finished] {
        m_out += p->readAllStandardOutput();
        m_err += p->readAllStandardError();
        finished();
    });
    // A process that fails to start never emits finished, so the callback is called here; the
    // caller would otherwise wait forever.
    QObject::connect(p, &QProcess::errorOccurred, p, [p, finished](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart && p->state() == QProcess::NotRunning)
            finished();
    });
    // The start is asynchronous: true means the start was requested, not that the tool ran.
    p->start(tool, args);
    return true;
}

bool TTagFileJob::Finish(TTagManager &store, TErrorTable &errors, const QString &realFileName)
{
    TLineSplitter split;
    // The last line without a newline is kept through TakeRest.
    QStringList out = split.Feed(m_out);
    if (const QString rest = split.TakeRest(); !rest.isEmpty())
        out << rest;
    TLineSplitter splitErr;
    QStringList err{m_commandLine};
    err += splitErr.Feed(m_err);
    if (const QString rest = splitErr.TakeRest(); !rest.isEmpty())
        err << rest;
    // The buffers are cleared, so a second Finish passes empty output.
    m_out.clear();
    m_err.clear();
    return store.TakeFileRun(out, err, errors, realFileName);
}

bool TProjectTaggingRun::Run(const QString &makeFile, const QString &workingDir,
                             TErrorTable &errors, const QString &tagsFile)
{
    // A scratch store with the same config; the tag file is written, but nothing is loaded into
    // any live store.
    TTagManager scratch;
    scratch.SetConfig(m_config);
    return scratch.TagProject(makeFile, workingDir, errors, tagsFile);
}

bool TProjectTaggingRun::Update(const QString &workingDir, const QStringList &changed,
                                TErrorTable &errors, const QString &tagsFile)
{
    TTagManager scratch;
    scratch.SetConfig(m_config);
    return scratch.UpdateProjectTags(workingDir, changed, errors, tagsFile);
}
