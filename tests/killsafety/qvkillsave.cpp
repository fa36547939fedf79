// The child of the kill-safety suite: runs one of the program's real save paths over and over,
// alternating between two versions, until the suite kills it. With "once" it saves one given
// version and exits, which is how the suite makes its reference files.
//
//   qvkillsave project DIR COUNT [once VERSION]   project database of COUNT files in DIR
//   qvkillsave editor FILE MEGABYTES [once VERSION]  editor text saved to FILE
//   qvkillsave settings [once VERSION]            qmtFE.ini under $QUORVANT_ROOT
// Prints "ready" before the first save and "saved N" after each.
#include "killsafety.h"

#include "common/exceptions.h"
#include "editor/textfile.h"
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

void Say(const QByteArray &text)
{
    std::fputs(text.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One save of the project as the properties dialog makes it: the project data, then the file
// list brought to the version's set, then the project data again.
bool SaveProjectVersion(const QString &db, int version, int count)
{
    TProjectProp p(nullptr);
    if (QFileInfo::exists(db)) {
        if (!p.OpenProject(db))
            return false;
    } else {
        p.projectDirectory = QFileInfo(db).absolutePath();
        p.projectName = QFileInfo(db).completeBaseName();
        p.SetProjectFileName(db);
        p.MarkOpen();
    }
    p.projectName = QStringLiteral("kill");
    if (!p.SaveProject(false))
        return false;
    p.SyncFileList(KillSafety::ProjectFiles(version, count));
    p.clargs = {QStringLiteral("version %1").arg(version)};
    return p.SaveProject(false);
}

int Project(const QStringList &args)
{
    const QString db = args.value(2) + QStringLiteral("/kill.qvdb");
    const int count = args.value(3).toInt();
    if (args.value(4) == QLatin1String("once"))
        return SaveProjectVersion(db, args.value(5).toInt(), count) ? 0 : 1;
    // Every save changes the list: the first one goes to the version not stored now.
    int stored = 0;
    {
        TProjectProp p(nullptr);
        if (!p.OpenProject(db))
            return 1;
        stored = p.files.Exists(KillSafety::ProjectFiles(1, 1).first()) ? 1 : 0;
    }
    Say("ready");
    for (int n = 1;; ++n) {
        if (!SaveProjectVersion(db, (stored + n) % 2, count))
            return 1;
        Say("saved " + QByteArray::number(n));
    }
}

int Editor(const QStringList &args)
{
    const QString file = args.value(2);
    const int megabytes = args.value(3).toInt();
    const auto load = [&](int version) {
        auto editor = std::make_unique<QsciScintilla>();
        TextFile::SetDocumentBytes(editor.get(), KillSafety::EditorText(version, megabytes), true);
        return editor;
    };
    if (args.value(4) == QLatin1String("once")) {
        TextFile::Save(load(args.value(5).toInt()).get(), file, TTextEncoding::Utf8);
        return 0;
    }
    const std::unique_ptr<QsciScintilla> editors[2] = {load(0), load(1)};
    Say("ready");
    for (int n = 1;; ++n) {
        TextFile::Save(editors[n % 2].get(), file, TTextEncoding::Utf8);
        Say("saved " + QByteArray::number(n));
    }
}

// The two versions differ in a path, a number and a list section that is rewritten whole.
void SaveSettingsVersion(int version)
{
    TFEConfig config;
    config.LoadSettings();
    config.defaultProjectDir = version ? QStringLiteral("/home/user/projects/the-second-one")
                                       : QStringLiteral("/srv/first");
    config.outputPageHeight = version ? 321 : 150;
    config.xmlExtensions = version ? QStringList{"xml", "glade", "xsd", "svg"}
                                   : QStringList{"xml", "glade"};
    config.SaveSettings();
}

int Settings(const QStringList &args)
{
    if (args.value(2) == QLatin1String("once")) {
        SaveSettingsVersion(args.value(3).toInt());
        return 0;
    }
    Say("ready");
    for (int n = 1;; ++n) {
        SaveSettingsVersion(n % 2);
        Say("saved " + QByteArray::number(n));
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.value(1) == QLatin1String("project"))
            return Project(args);
        if (args.value(1) == QLatin1String("editor"))
            return Editor(args);
        if (args.value(1) == QLatin1String("settings"))
            return Settings(args);
    } catch (const Exception &e) {
        std::fprintf(stderr, "qvkillsave: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::fprintf(stderr, "usage: qvkillsave project|editor|settings ...\n");
    return 2;
}
