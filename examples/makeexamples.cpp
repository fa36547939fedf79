// Creates the example projects' databases (examples/<name>/<name>.qvdb) through the project
// model, the way the IDE itself makes them. Run with the examples folder as its argument.
#include "project/projectprop.h"
#include "settings/feconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace
{

struct TExample {
    const char *name;
    int type;
    const char *mainFile;
    QStringList files;
};

bool Make(const QString &root, const TExample &e)
{
    TFEConfig config;
    config.phpExtensions = {QStringLiteral("php"), QStringLiteral("inc")};
    TProjectProp p(&config);
    const QString dir = QDir(root).absoluteFilePath(QString::fromLatin1(e.name));
    const QString db = dir + QLatin1Char('/') + QString::fromLatin1(e.name) + ".qvdb";
    QFile::remove(db);
    p.projectName = QString::fromLatin1(e.name);
    p.projectDirectory = dir;
    p.projectType = e.type;
    p.microWebPort = QStringLiteral("8080");
    p.showLocalVars = p.showCallStack = true;
    p.SetProjectFileName(db);
    for (const QString &f : e.files)
        p.AddFile(dir + QLatin1Char('/') + f, true, false);
    p.mainFile = QString::fromLatin1(e.mainFile);
    if (!p.SaveProject(false))
        return false;
    // No stored directory: a project found at another place opens where its database lies.
    p.projectDirectory.clear();
    return p.SaveProject(false);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv-make-examples EXAMPLES-DIRECTORY\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const TExample examples[] = {
        {"hello_console", ptConsole, "main.php", {"main.php", "lib/greeting.inc"}},
        {"web_form", ptCGI, "index.php", {"index.php"}},
    };
    for (const TExample &e : examples) {
        if (!Make(root, e)) {
            std::fprintf(stderr, "could not write the %s project\n", e.name);
            return 1;
        }
        std::printf("%s/%s/%s.qvdb\n", qPrintable(root), e.name, e.name);
    }
    return 0;
}
