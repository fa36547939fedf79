// qvfake: a scripted stand-in for the external tools in the IDE's own tests.
//
// When QV_FAKE_RECORD names a file, the fake writes its working directory on the first line
// and then each argument on a line of its own. When QV_FAKE_SCRIPT names a file, the fake
// runs its commands, one per line:
//   out TEXT / err TEXT       write TEXT to standard output / error, no line feed added
//   outln TEXT / errln TEXT   the same followed by a line feed
//   repeat N CMD ...          run the command CMD ... N times
//   fill N out|err LINE       write LINE plus a line feed repeatedly until N bytes are out
//   cat FILE out|err          copy a file to the stream
//   env NAME                  write the value of an environment variable and a line feed
//   stdin                     copy standard input to standard output
//   sleep MS                  pause (MS < 0: forever)
//   exit CODE                 end with that exit code
// TEXT understands \n \r \t \0 \\ and \xHH. Output is unbuffered, so it arrives in order.
// Without a script the fake exits 0 at once.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void WriteAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::exit(3);
        }
        done += static_cast<size_t>(n);
    }
}

std::string Unescape(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case 'x':
            if (i + 2 < text.size() + 0 && i + 2 <= text.size() - 1) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            break;
        default: out += c;
        }
    }
    return out;
}

int FdOf(const std::string &stream)
{
    return stream == "err" ? 2 : 1;
}

void Run(const std::string &line);

void RunWords(const std::string &cmd, std::istringstream &rest, const std::string &line)
{
    std::string text;
    const size_t sp = line.find(' ');
    text = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    if (cmd == "out" || cmd == "err") {
        WriteAll(FdOf(cmd), Unescape(text));
    } else if (cmd == "outln" || cmd == "errln") {
        WriteAll(FdOf(cmd.substr(0, 3)), Unescape(text) + "\n");
    } else if (cmd == "repeat") {
        long n = 0;
        rest >> n;
        std::string inner;
        std::getline(rest >> std::ws, inner);
        for (long i = 0; i < n; ++i)
            Run(inner);
    } else if (cmd == "fill") {
        long n = 0;
        std::string stream, piece;
        rest >> n >> stream;
        std::getline(rest >> std::ws, piece);
        const std::string lineText = Unescape(piece) + "\n";
        std::string block;
        while (block.size() < 65536)
            block += lineText;
        long written = 0;
        while (written < n) {
            const long take = std::min<long>(static_cast<long>(block.size()), n - written);
            WriteAll(FdOf(stream), block.substr(0, static_cast<size_t>(take)));
            written += take;
        }
    } else if (cmd == "cat") {
        std::string file, stream;
        rest >> file >> stream;
        std::ifstream in(file, std::ios::binary);
        std::vector<char> buf(1 << 16);
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            WriteAll(FdOf(stream), std::string(buf.data(), static_cast<size_t>(in.gcount())));
        }
    } else if (cmd == "env") {
        std::string name;
        rest >> name;
        const char *v = std::getenv(name.c_str());
        WriteAll(1, std::string(v ? v : "") + "\n");
    } else if (cmd == "stdin") {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(0, buf, sizeof buf)) > 0)
            WriteAll(1, std::string(buf, static_cast<size_t>(n)));
    } else if (cmd == "sleep") {
        long ms = 0;
        rest >> ms;
        if (ms < 0) {
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else if (cmd == "exit") {
        int code = 0;
        rest >> code;
        std::exit(code);
    }
}

void Run(const std::string &line)
{
    std::istringstream words(line);
    std::string cmd;
    words >> cmd;
    if (!cmd.empty() && cmd[0] != '#')
        RunWords(cmd, words, line);
}

} // namespace

int main(int argc, char **argv)
{
    // No checker mode: the IDE's background checks must not overwrite a recorded command line.
    if (argc > 1 && std::string(argv[1]) == "--checker")
        return 1;
    if (const char *record = std::getenv("QV_FAKE_RECORD")) {
        std::ofstream out(record, std::ios::binary | std::ios::trunc);
        char cwd[4096] = {0};
        out << (::getcwd(cwd, sizeof cwd) ? cwd : "") << '\n';
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    if (const char *script = std::getenv("QV_FAKE_SCRIPT")) {
        std::ifstream in(script);
        std::string line;
        while (std::getline(in, line))
            Run(line);
    }
    return 0;
}
