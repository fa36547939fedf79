// The ELF reader over any bytes: header, program headers and the dynamic section.
#include "fuzzsupport.h"

#include "driver/depends/elfreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    const QByteArray bytes = Bytes(data, size);
    IsElfImage(bytes);
    TElfInfo info;
    if (ReadElfInfo(bytes, info)) {
        ElfCompatible(info, info);
        for (const QString &n : info.needed)
            Require(info.needed.count(n) == 1, "each needed name once");
    }
    return 0;
}
