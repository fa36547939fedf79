// The recogniser of compiler, runtime and tags-tool error lines: every line of the input on
// its own, then the whole input as a build's output, in both path styles.
#include "fuzzsupport.h"

#include "common/bytetext.h"
#include "feutils/feutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    const QStringList lines = ByteText::Decode(Bytes(data, size)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const TErrorLineMatch m = MatchErrorLine(line);
        Require(!m.matched || (m.pattern >= 0 && m.pattern <= 2), "a match names its pattern");
    }
    for (TPathStyle style : {TPathStyle::Windows, TPathStyle::Posix}) {
        TErrorTable table(true);
        const bool found = ParseErrorLines(lines, table, style);
        Require(found == (table.Count() > 0), "the result says whether the table holds errors");
    }
    return 0;
}
