// Resolution share on real namespaced code: for every class a source file imports with "use",
// does Find Declaration's resolution land on the file that declares that fully qualified
// class? Asked on the import line itself and on the first line after it that names the
// alias. Not a timing benchmark; bench/resolution_share.sh fetches the code and runs it.
//   resolution_check TAGFILE SOURCEDIR FILELIST
#include "tags/declarationrules.h"
#include "tags/tagmanager.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace {

struct TImport {
    QString fq;    // the imported class, fully qualified
    QString alias; // the name it is known by in the file
    int line = 0;  // 1-based
    int column = 0; // of the alias's last segment on the import line
};

// The class imports of a file: "use A\B;", "use A\B as C;", "use A\{B, C as D};" at the start
// of a line, functions and constants left out.
QList<TImport> Imports(const QStringList &lines)
{
    static const QRegularExpression use(
        QStringLiteral("^use\\s+(?!function\\b|const\\b)([^;]+);"));
    static const QRegularExpression clause(
        QStringLiteral("^\\s*\\\\?([\\w\\\\]+)(?:\\s+as\\s+(\\w+))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QList<TImport> out;
    for (int l = 0; l < lines.size(); ++l) {
        const QRegularExpressionMatch m = use.match(lines[l]);
        if (!m.hasMatch())
            continue;
        QString body = m.captured(1);
        QString prefix;
        const qsizetype brace = body.indexOf(QLatin1Char('{'));
        if (brace >= 0) {
            prefix = body.left(brace).trimmed();
            if (prefix.startsWith(QLatin1Char('\\')))
                prefix.remove(0, 1);
            body = body.mid(brace + 1).remove(QLatin1Char('}'));
        }
        qsizetype from = m.capturedStart(1);
        for (const QString &item : body.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype itemAt = lines[l].indexOf(item, from);
            from = itemAt < 0 ? from : itemAt + item.size();
            const QRegularExpressionMatch c = clause.match(item);
            if (!c.hasMatch() || itemAt < 0)
                continue;
            TImport imp;
            imp.fq = prefix + c.captured(1);
            if (imp.fq.startsWith(QLatin1Char('\\')))
                imp.fq.remove(0, 1);
            const QString last = imp.fq.mid(imp.fq.lastIndexOf('\\') + 1);
            imp.alias = c.captured(2).isEmpty() ? last : c.captured(2);
            imp.line = l + 1;
            imp.column = int(itemAt + c.capturedEnd(1) - last.size());
            out << imp;
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: resolution_check TAGFILE SOURCEDIR FILELIST\n");
        return 2;
    }
    const QString tagFile = QString::fromLocal8Bit(argv[1]);
    const QString src = QString::fromLocal8Bit(argv[2]);
    TTagManager store;
    store.LoadTagFile(tagFile, src);
    // Where each fully qualified class is declared.
    QHash<QString, QSet<QString>> declared;
    for (int i = 0; i < store.Count(); ++i)
        if (store.KindAt(i) == tagClass)
            declared[QualifiedTagName(store.Tags(i)).toLower()].insert(store.FileNameAt(i));
    QFile list(QString::fromLocal8Bit(argv[3]));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    int imports = 0, external = 0, twice = 0, hitImport = 0, uses = 0, hitUse = 0;
    QStringList misses;
    const QList<const TTagManager *> stores{&store};
    for (const QByteArray &name : list.readAll().split('\n')) {
        if (name.isEmpty())
            continue;
        const QString path = src + QLatin1Char('/') + QString::fromUtf8(name);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (const TImport &imp : Imports(lines)) {
            ++imports;
            const QSet<QString> files = declared.value(imp.fq.toLower());
            if (files.isEmpty()) {
                ++external; // a class of another package or of PHP itself
                continue;
            }
            if (files.size() > 1) {
                ++twice;
                continue;
            }
            const QString want = *files.begin();
            auto lands = [&](int line, int column) {
                TSourceTag enclosing;
                store.FindEnclosing(path, line, enclosing);
                const TDeclarationSite site = DeclarationSiteAt(lines[line - 1], column);
                const TTagResults found =
                    ResolveDeclarations(store, site, lines, line, enclosing, stores);
                return !found.isEmpty() && store.FileNameAt(found.first()) == want;
            };
            if (imp.column >= 0 && lands(imp.line, imp.column))
                ++hitImport;
            else if (misses.size() < 10)
                misses << QStringLiteral("%1:%2 %3").arg(QString::fromUtf8(name)).arg(imp.line)
                              .arg(imp.fq);
            const QRegularExpression word(QLatin1String("(?<![\\w\\\\$])")
                                          + QRegularExpression::escape(imp.alias)
                                          + QLatin1String("\\b(?!\\\\)"));
            for (int l = imp.line + 1; l <= lines.size(); ++l) {
                const QString &text = lines[l - 1];
                if (text.startsWith(QLatin1String("use ")) || text.trimmed().startsWith('*')
                    || text.trimmed().startsWith(QLatin1String("//")))
                    continue;
                const QRegularExpressionMatch m = word.match(text);
                if (!m.hasMatch())
                    continue;
                ++uses;
                if (lands(l, int(m.capturedStart())))
                    ++hitUse;
                else if (misses.size() < 10)
                    misses << QStringLiteral("%1:%2 %3 (use of %4)")
                                  .arg(QString::fromUtf8(name)).arg(l).arg(text.trimmed(), imp.fq);
                break;
            }
        }
    }
    const int asked = imports - external - twice;
    QTextStream out(stdout);
    out << "imports: " << imports << ", of classes not in these packages: " << external
        << ", of classes declared twice: " << twice << "\n";
    out << "import lines resolved to the declaring file: " << hitImport << " of " << asked
        << QStringLiteral(" (%1%)").arg(asked ? 100.0 * hitImport / asked : 0, 0, 'f', 1)
        << "\n";
    out << "first uses resolved to the declaring file: " << hitUse << " of " << uses
        << QStringLiteral(" (%1%)").arg(uses ? 100.0 * hitUse / uses : 0, 0, 'f', 1) << "\n";
    for (const QString &m : misses)
        out << "  missed: " << m << "\n";
    return 0;
}
