// The key-binding file (qmtKS.ini) reader: any bytes either load or leave the bindings alone,
// and what loaded encodes to a file that loads the same bindings.
#include "fuzzsupport.h"

#include "settings/keybindingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    TKeyBindings bindings = DefaultKeyBindings();
    const TKeyBindings defaults = bindings;
    const auto result = KeyBindingsFile::Decode(Bytes(data, size), bindings);
    if (result != KeyBindingsFile::TReadResult::Loaded) {
        Require(bindings == defaults, "a damaged file leaves the bindings alone");
        return 0;
    }
    TKeyBindings again;
    Require(KeyBindingsFile::Decode(KeyBindingsFile::Encode(bindings), again)
                    == KeyBindingsFile::TReadResult::Loaded
                && again == bindings,
            "loaded bindings encode to a file that loads them");
    return 0;
}
