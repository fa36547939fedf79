// Runs of the tags tool: over a whole project into its tag file, with progress from the
// tool's ">>>" lines, and over one file straight into a store.
#include "tagmanager.h"

#include "common/fileio.h"
#include "common/progressdialog.h"
#include "common/userdialogs.h"
#include "driver/processrunner.h"
#include "settings/feconfig.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Makes a directory current for the life of the object.
class TCurrentDirScope {
public:
    explicit TCurrentDirScope(const QString &dir) : m_saved(QDir::currentPath())
    {
        if (!dir.isEmpty())
            QDir::setCurrent(dir);
    }
    ~TCurrentDirScope() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

} // namespace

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
    if (pieces.value(0) != QLatin1String(">>>"))
        return;
    IProgressDialog *progress = ProgressDialog();
    if (!progress)
        return;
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
    TCurrentDirScope cwd(projectDir);
    const QStringList args = {QStringLiteral("-p"), QStringLiteral("--limit-defs"),
                              QStringLiteral("3"), QStringLiteral("-m"), Quoted(makeFile)};
    TStringListSink out, err;
    RunProcess(args, m_config ? m_config->qmttagsBinary : QString(), &out, &err,
               QStringLiteral("Tagging project source files"), false, {},
               [](const QString &line) { ProjectTagProgress(line); });
    const bool result = err.lines.size() > 1 && ParseErrorLines(err.lines, errors);
    QByteArray bytes;
    for (const QString &line : out.lines)
        bytes += line.toUtf8() + '\n';
    // Raises EFileError when the file cannot be written whole; an old one then stays.
    FileIO::WriteFileAtomic(tagsFile, bytes);
    return result;
}

bool TTagManager::TagFile(const QString &fileName, int langFlag, TErrorTable &errors,
                          bool showProgress, const QString &realFileName)
{
    if (!m_config || !m_config->tagsEnabled || !QFileInfo::exists(fileName)
        || !HasExtensionInList(fileName, m_config->phpExtensions))
        return false;
    QStringList args;
    if (langFlag == 1)
        args << QStringLiteral("-5");
    args << Quoted(fileName);
    TStringListSink out, err;
    RunProcess(args, m_config->qmttagsBinary, &out, &err, QStringLiteral("Tagging source file"),
               showProgress);
    bool result = false;
    if (err.lines.size() > 1) {
        if (ParseErrorLines(err.lines, errors))
            result = true;
        else
            UserDialogs().MessageBox(TMsgKind::Error, QString(),
                                     JoinStrings(err.lines, QStringLiteral("\r\n")), mbOK, mrOK);
    }
    ParseTags(out.lines, QString(), realFileName);
    return result;
}

bool TProjectTaggingRun::Run(const QString &makeFile, const QString &workingDir,
                             TErrorTable &errors, const QString &tagsFile)
{
    TTagManager scratch;
    scratch.SetConfig(m_config);
    return scratch.TagProject(makeFile, workingDir, errors, tagsFile);
}
