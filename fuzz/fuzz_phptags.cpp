// The tags tool's PHP tokenizer and declaration parser, through its one public entry, with
// PHP 8 and PHP 5 rules; every tag and the error line are formatted as the tool prints them,
// and every tag must make one line whose first field is the name.
#include "fuzzsupport.h"

#include "phptagger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view source(reinterpret_cast<const char *>(data), size);
    for (bool php5 : {false, true}) {
        qmttags::TagOptions options;
        options.php5 = php5;
        const qmttags::ParseResult r = qmttags::ParsePhp(source, options);
        for (const qmttags::Tag &tag : r.tags) {
            // Every tag is one line of fields the IDE can read.
            const std::string line = qmttags::FormatTag(tag, "f.php");
            for (char c : line)
                if (c == '\n' || c == '\r' || c == '\0')
                    std::abort();
            if (line.compare(0, tag.name.size() + 7, tag.name + "\tf.php\t") != 0)
                std::abort();
        }
        if (!r.ok)
            qmttags::FormatError("f.php", r.errorLine, r.errorMessage);
    }
    return 0;
}
