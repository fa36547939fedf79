// The project search as a command, for bench/project_search_speed.sh to time and compare with
// grep on a large real code base:
//   bench_project_search DIR EXTENSIONS QUERY FLAGS
// EXTENSIONS is a comma list ("php"); FLAGS holds c (case), w (whole words), r (expression).
// Prints "path:line" once per line with a match, in file order, and a summary on stderr.
#include "editor/textsearch/projectsearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <charconv>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: %s DIR EXTENSIONS QUERY FLAGS\n", argv[0]);
        return 2;
    }
    TSearchRequest request;
    request.rootDir = args.at(1);
    request.extensions = args.at(2).split(QLatin1Char(','));
    request.query.text = args.at(3);
    request.query.caseSensitive = args.at(4).contains(QLatin1Char('c'));
    request.query.wholeWords = args.at(4).contains(QLatin1Char('w'));
    request.query.regularExpression = args.at(4).contains(QLatin1Char('r'));
    // Written as it comes, through a buffer of fixed size, as grep writes its lines.
    QByteArray out;
    out.reserve(1 << 16);
    const auto flush = [&] {
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        out.resize(0);
    };
    std::atomic<bool> cancel{false};
    QElapsedTimer timer;
    timer.start();
    const TSearchSummary s = ProjectSearch::Run(
        request, cancel, [&](const TSearchedFile &file, const QList<TSearchHit> &hits) {
            const QByteArray path = file.path.toUtf8();
            int last = -1;
            for (const TSearchHit &h : hits) {
                if (h.line == last)
                    continue;
                last = h.line;
                // No temporaries per line: the printing is timed with the search.
                char number[16];
                const auto end = std::to_chars(number, number + sizeof number, h.line).ptr;
                out.append(path).append(':').append(number, end - number).append('\n');
                if (out.size() > (1 << 16) - 512)
                    flush();
            }
        });
    flush();
    const qint64 ms = timer.elapsed();
    std::fprintf(stderr,
                 "searched %d files in %lld ms: %d matches in %d files; skipped %d binary, "
                 "%d large%s\n",
                 s.filesSearched, static_cast<long long>(ms), s.matches, s.filesMatched,
                 s.binarySkipped, s.largeSkipped,
                 s.error.isEmpty() ? "" : qPrintable(QStringLiteral("; ") + s.error));
    return s.error.isEmpty() ? 0 : 1;
}
