// The PE import reader over any bytes; every name it returns is one a deployment may copy.
#include "fuzzsupport.h"

#include "driver/depends/pereader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    const QByteArray bytes = Bytes(data, size);
    IsPeImage(bytes);
    QStringList modules;
    ReadPeImports(bytes, modules);
    for (const QString &m : modules) {
        Require(!m.isEmpty() && !m.contains(QLatin1Char('/')) && !m.contains(QLatin1Char('\\')),
                "an imported name holds no path");
        Require(modules.count(m) == 1, "each name once");
    }
    return 0;
}
