// The debugger's answers: the input arrives cut into reads of a size its first byte chooses,
// which must give the same lines as one read; the lines then go through the location, message,
// variable and line-list readers.
#include "fuzzsupport.h"

#include "debugger/debugprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace FuzzSupport;
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    const QByteArray all = Bytes(data + 1, size - 1);

    QStringList lines;
    QByteArray carry;
    for (qsizetype at = 0; at < all.size(); at += qsizetype(chunk)) {
        const bool more = at + qsizetype(chunk) < all.size();
        lines += DebugProtocol::SplitRead(all.mid(at, qsizetype(chunk)), more, carry);
    }
    QByteArray none;
    Require(lines == DebugProtocol::SplitRead(all, false, none),
            "reads cut anywhere give the lines of one read");
    Require(carry.isEmpty(), "nothing is carried past the last read");

    DebugProtocol::IsBarePrompt(lines);
    DebugProtocol::MessageLines(lines);
    DebugProtocol::ReadVariables(lines);
    DebugProtocol::LineNumbers(lines);
    QStringList rest = lines;
    const DebugProtocol::TLocation where = DebugProtocol::FindLocation(rest);
    Require(rest.size() == lines.size() - (where.found ? 1 : 0),
            "finding the location takes out exactly its line");
    return 0;
}
