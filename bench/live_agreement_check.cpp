// Agreement of the live check with "php -l": real PHP files get one seeded edit each (a ";"
// removed, a ")" removed, a stray token added, a parameter repeated, a "break" outside a
// loop), are written under their own names, and are judged both by "php -l" and by the long-
// lived checker exactly as an editor's text is; file, line and message must be equal.
// Not a timing benchmark; bench/live_agreement.sh fetches the code and runs it.
//   live_agreement_check QMT SOURCEDIR FILELIST WORKDIR [COUNT]
#include "driver/livecheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace
{

// One seeded edit of text; empty when the edit finds no place.
QString Seeded(const QString &text, QRandomGenerator &random, int kind)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    auto pickLine = [&](const QRegularExpression &re) {
        QList<int> candidates;
        for (int i = 0; i < lines.size(); ++i)
            if (re.match(lines[i]).hasMatch())
                candidates << i;
        return candidates.isEmpty() ? -1 : candidates.at(random.bounded(int(candidates.size())));
    };
    static const QRegularExpression statement(QStringLiteral("^\\s+\\$\\w+\\s*=.*;\\s*$"));
    static const QRegularExpression call(QStringLiteral("^\\s+\\w+\\(.*\\);\\s*$"));
    static const QRegularExpression function(
        QStringLiteral("^\\s*(?:public |private |protected |static )*function \\w+\\((\\$\\w+)"));
    int l = -1;
    switch (kind) {
    case 0: // a ";" dropped
        if ((l = pickLine(statement)) >= 0)
            lines[l].remove(lines[l].lastIndexOf(QLatin1Char(';')), 1);
        break;
    case 1: // a ")" dropped
        if ((l = pickLine(call)) >= 0)
            lines[l].remove(lines[l].lastIndexOf(QLatin1Char(')')), 1);
        break;
    case 2: // a stray operator before the ";"
        if ((l = pickLine(statement)) >= 0)
            lines[l].insert(lines[l].lastIndexOf(QLatin1Char(';')), QStringLiteral(" *"));
        break;
    case 3: // a parameter repeated
        if ((l = pickLine(function)) >= 0) {
            const QString param = function.match(lines[l]).captured(1);
            const int at = int(lines[l].indexOf(param)) + int(param.size());
            lines[l].insert(at, QStringLiteral(", ") + param);
        }
        break;
    default: // "break" outside any loop, at the start of the file's code
        if ((l = pickLine(QRegularExpression(QStringLiteral("^<\\?php")))) >= 0)
            lines[l] += QStringLiteral(" break;");
        break;
    }
    return l < 0 ? QString() : lines.join(QLatin1Char('\n'));
}

// "php -l"'s error as the compiler prints it: file, line, message; empty when clean.
QStringList LintErrors(const QString &file)
{
    QProcess php;
    php.start(QStringLiteral("php"), {QStringLiteral("-l"), file});
    php.waitForFinished(-1);
    const QString out = QString::fromUtf8(php.readAllStandardOutput() + php.readAllStandardError());
    static const QRegularExpression error(
        QStringLiteral("^PHP (?:Parse|Fatal) error:\\s+(.+) in (.+) on line "
                       "(\\d+)$|^(?:Parse|Fatal) error:\\s+(.+) "
                       "in (.+) on line (\\d+)$"),
        QRegularExpression::MultilineOption);
    QStringList errors;
    QRegularExpressionMatchIterator it = error.globalMatch(out);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool first = !m.captured(1).isEmpty();
        const QString e = m.captured(first ? 2 : 5) + QLatin1Char(':') + m.captured(first ? 3 : 6) +
                          QStringLiteral(": ") + m.captured(first ? 1 : 4);
        if (!errors.contains(e))
            errors << e;
    }
    return errors;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr,
                     "usage: live_agreement_check QMT SOURCEDIR FILELIST WORKDIR [COUNT]\n");
        return 2;
    }
    const QString sourceDir = args.at(2);
    const QString work = args.at(4);
    const int wanted = args.size() > 5 ? args.at(5).toInt() : 250;
    QFile listFile(args.at(3));
    if (!listFile.open(QIODevice::ReadOnly))
        return 2;
    QStringList files = QString::fromUtf8(listFile.readAll()).split('\n', Qt::SkipEmptyParts);
    QRandomGenerator random(20261211); // seeded: the same edits every run
    TLiveChecker checker;
    checker.SetCommand(args.at(1), {});
    int compared = 0, agreed = 0, withErrors = 0;
    QTextStream out(stdout);
    while (compared < wanted && !files.isEmpty()) {
        const QString rel = files.takeAt(random.bounded(int(files.size())));
        QFile f(sourceDir + QLatin1Char('/') + rel);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString edited = Seeded(QString::fromUtf8(f.readAll()), random, compared % 5);
        if (edited.isEmpty())
            continue;
        const QString target = work + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(target).path());
        QFile w(target);
        if (!w.open(QIODevice::WriteOnly) || w.write(edited.toUtf8()) < 0)
            return 2;
        w.close();
        const QStringList lint = LintErrors(target);
        QList<TLiveProblem> live;
        bool answered = false;
        QEventLoop loop;
        auto done = [&](const QString &, qint64, const QList<TLiveProblem> &p) {
            live = p;
            answered = true;
            loop.quit();
        };
        const auto c1 = QObject::connect(&checker, &TLiveChecker::Checked, &loop, done);
        const auto c2 =
            QObject::connect(&checker, &TLiveChecker::Failed, &loop,
                             [&](const QString &, qint64, const QString &) { loop.quit(); });
        checker.Check(target, edited);
        loop.exec();
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        QStringList mine;
        for (const TLiveProblem &p : live)
            mine << p.file + QLatin1Char(':') + QString::number(p.line) + QStringLiteral(": ") +
                        p.message;
        ++compared;
        withErrors += !lint.isEmpty();
        if (answered && mine == lint) {
            ++agreed;
        } else {
            out << "DIFFER " << rel << "\n  php -l: " << lint.join(" | ")
                << "\n  live:   " << mine.join(" | ") << '\n';
        }
    }
    out << "files compared: " << compared << " (" << withErrors
        << " with an error by php -l), equal (file, line, message): " << agreed << '\n';
    return agreed == compared ? 0 : 1;
}
