// The compiler configuration reader (qmt.conf): any file either reads or raises the one
// error it documents (a debug level that is no whole number).
#include "fuzzsupport.h"

#include "common/exceptions.h"
#include "settings/feconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    const QString path = WriteScratch(QStringLiteral("qmt.conf"), data, size);
    TFEConfig config;
    config.qmtConfigFile = path;
    try {
        config.ReadCompilerConfig();
    } catch (const EConvertError &) {
        return 0;
    }
    config.CompilerConfigText();
    return 0;
}
