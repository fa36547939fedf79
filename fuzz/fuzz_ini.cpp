// The INI reader over any bytes: decode, parse, read every key in every way the program reads
// them, and write the text back. Reading back what was written must give the same text.
#include "fuzzsupport.h"

#include "common/bytetext.h"
#include "common/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    const QByteArray bytes = Bytes(data, size);
    const QString text = ByteText::Decode(bytes);
    Require(ByteText::Encode(text) == bytes, "decoded bytes encode to themselves");

    TIniFile ini;
    ini.SetText(text);
    for (const QString &section : ini.ReadSections()) {
        Require(ini.SectionExists(section), "a listed section exists");
        for (const QString &key : ini.ReadSection(section)) {
            Require(ini.ValueExists(section, key), "a listed key exists");
            ini.ReadString(section, key, QString());
            ini.ReadInteger(section, key, -1);
            ini.ReadBool(section, key, false);
        }
        ini.ReadSectionValues(section);
    }
    const QString written = ini.Text();
    TIniFile again;
    again.SetText(written);
    Require(again.Text() == written, "written text reads back unchanged");

    if (!ini.ReadSections().isEmpty()) {
        const QString first = ini.ReadSections().constFirst();
        ini.WriteString(first, QStringLiteral("fuzzKey"), QStringLiteral("v"));
        Require(ini.ReadString(first, QStringLiteral("fuzzKey"), QString()) == "v",
                "a written key reads back");
        ini.DeleteKey(first, QStringLiteral("fuzzKey"));
        ini.EraseSection(first);
        ini.Text();
    }
    return 0;
}
