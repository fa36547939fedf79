// False-warning count of the tag warnings on real, unmodified code: every file of a list is
// checked with the project's tags and the extension tags, as the editor checks it; the
// warnings are counted per kind and per 10,000 lines and, with --list, printed one per line.
// The libraries the code needs (other packages) come as further stores, TAGFILE=BASEDIR.
// Not a timing benchmark; bench/tag_warnings.sh fetches the code and runs it.
//   tag_warnings_check TAGFILE EXTENSION_TAGS SOURCEDIR FILELIST [LIBTAGS=DIR...] [--list]
#include "tags/tagmanager.h"
#include "tags/tagwarnings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: tag_warnings_check TAGFILE EXTENSION_TAGS SOURCEDIR FILELIST "
                             "[--list]\n");
        return 2;
    }
    const QString sourceDir = args.at(3);
    const bool list = args.contains(QStringLiteral("--list"));
    TTagManager project;
    project.LoadTagFile(args.at(1), sourceDir);
    TTagManager extension;
    extension.LoadTagFile(args.at(2), QString());
    QFile files(args.at(4));
    if (!files.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(4)));
        return 2;
    }
    QList<const TTagManager *> stores{&project, &extension};
    std::vector<std::unique_ptr<TTagManager>> libraries;
    for (qsizetype a = 5; a < args.size(); ++a) {
        const qsizetype eq = args.at(a).indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        libraries.push_back(std::make_unique<TTagManager>());
        libraries.back()->LoadTagFile(args.at(a).left(eq), args.at(a).mid(eq + 1));
        stores << libraries.back().get();
    }
    TTagWarnings rules(stores);
    const char *const kinds[] = {"undefined function", "undefined class", "too many arguments",
                                 "too few arguments", "undefined method"};
    long counts[5] = {};
    long lines = 0, fileCount = 0;
    qint64 slowest = 0;
    QString slowestFile;
    QElapsedTimer total;
    total.start();
    QTextStream out(stdout);
    for (const QByteArray &raw : files.readAll().split('\n')) {
        const QString rel = QString::fromUtf8(raw).trimmed();
        if (rel.isEmpty())
            continue;
        QFile f(sourceDir + QLatin1Char('/') + rel);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        ++fileCount;
        lines += text.count(QLatin1Char('\n')) + 1;
        QElapsedTimer one;
        one.start();
        const QList<TTagWarning> found = rules.Check(text);
        if (one.elapsed() > slowest) {
            slowest = one.elapsed();
            slowestFile = rel;
        }
        for (const TTagWarning &w : found) {
            ++counts[w.kind];
            if (list)
                out << rel << ':' << w.line << ':' << w.column << ": " << w.message << '\n';
        }
    }
    long all = 0;
    for (long c : counts)
        all += c;
    out << "files: " << fileCount << ", lines: " << lines << ", project tags: " << project.Count()
        << ", extension tags: " << extension.Count();
    for (const auto &l : libraries)
        out << ", library tags: " << l->Count();
    out << '\n';
    for (int k = 0; k < 5; ++k)
        out << "  " << kinds[k] << ": " << counts[k] << '\n';
    out << "warnings: " << all << ", per 10,000 lines: "
        << QString::number(lines ? all * 10000.0 / double(lines) : 0.0, 'f', 2) << '\n';
    out << "checked in " << total.elapsed() << " ms, slowest file " << slowest << " ms ("
        << slowestFile << ")\n";
    return 0;
}
