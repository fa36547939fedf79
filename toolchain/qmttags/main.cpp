// qmttags: the tags tool. Writes tag lines for PHP sources on standard output and diagnostics
// and progress on standard error. Project runs parse on every core, output in list order.
//   qmttags -p [--limit-defs N] -m PROJECT.qvmak   every PHP file of the makefile's [files]
//   qmttags [-5] [--limit-defs N] FILE...           the named files
// --limit-defs N writes at most N definitions of one qualified name in the run (0: all).
#include "phptagger.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Sources above this size are skipped: no PHP file a person keeps comes near it, and a file
// that grows while it is read must not take the machine's memory.
constexpr off_t MaxSourceBytes = off_t(32) << 20;

enum class ReadStatus { Ok, Unreadable, NotRegular, TooLarge };

// Reads a regular file of at most MaxSourceBytes. Anything else is looked at, never opened
// for reading: opening a pipe waits for a writer, and a device may never end.
ReadStatus ReadFile(const std::string &path, std::string &text)
{
    text.clear();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return ReadStatus::Unreadable;
    if (!S_ISREG(st.st_mode))
        return ReadStatus::NotRegular;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return ReadStatus::Unreadable;
    // The name may have come to stand for something else since the stat.
    ReadStatus status = ReadStatus::Ok;
    if (::fstat(fd, &st) != 0)
        status = ReadStatus::Unreadable;
    else if (!S_ISREG(st.st_mode))
        status = ReadStatus::NotRegular;
    else if (st.st_size > MaxSourceBytes)
        status = ReadStatus::TooLarge;
    // Read straight into the text, one byte more than the size so that the end is seen in
    // the same call; a file that grew is read on in further steps.
    size_t used = 0;
    if (status == ReadStatus::Ok)
        text.resize(size_t(st.st_size) + 1);
    while (status == ReadStatus::Ok) {
        if (used == text.size())
            text.resize(std::min(text.size() * 2 + 4096, size_t(MaxSourceBytes) + 1));
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            status = ReadStatus::Unreadable;
        else if (n == 0)
            break;
        else if (off_t(used) + n > MaxSourceBytes)
            status = ReadStatus::TooLarge; // it grew while read
        else
            used += size_t(n);
    }
    ::close(fd);
    text.resize(used);
    if (status != ReadStatus::Ok)
        text.clear();
    return status;
}

bool Exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string Trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a]))
        ++a;
    while (b > a && std::isspace((unsigned char)s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

std::string LowerCase(std::string s)
{
    for (char &c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

struct MakeFile {
    std::string directory;
    std::vector<std::string> phpFiles; // as the makefile names them
};

// The project makefile is an INI file: [base] projectDirectory, [files] name=type (0 is PHP).
bool ReadMakeFile(const std::string &path, MakeFile &make)
{
    std::string text;
    if (ReadFile(path, text) != ReadStatus::Ok)
        return false;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = LowerCase(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (section == "base" && LowerCase(key) == "projectdirectory")
            make.directory = value;
        else if (section == "files" && !key.empty() && std::atoi(value.c_str()) == 0
                 && value.find_first_not_of("0") == std::string::npos)
            make.phpFiles.push_back(key);
    }
    return true;
}

struct Output {
    std::string buffer;
    void Tag(const qmttags::Tag &tag, const std::string &file)
    {
        qmttags::AppendTag(buffer, tag, file);
        buffer += '\n';
        if (buffer.size() > (1u << 16))
            Flush();
    }
    void Flush()
    {
        std::fwrite(buffer.data(), 1, buffer.size(), stdout);
        buffer.clear();
    }
};

// One file read and parsed, ready to be written out in its turn.
struct Parsed {
    ReadStatus status = ReadStatus::Ok;
    qmttags::ParseResult result;
};

Parsed ReadAndParse(const std::string &openPath, const qmttags::TagOptions &options)
{
    Parsed p;
    // Kept from file to file: a large file's buffer is not mapped and faulted in again.
    static thread_local std::string text;
    p.status = ReadFile(openPath, text);
    if (p.status == ReadStatus::Ok)
        p.result = qmttags::ParsePhp(text, options);
    return p;
}

// Writes one file's tags and diagnostics; false when it was not read (said on standard
// error, in the form of a syntax error at line 0) or has a syntax error.
bool Emit(const Parsed &p, const std::string &shownName, qmttags::DefinitionLimit &limit,
          Output &out)
{
    if (p.status != ReadStatus::Ok) {
        const char *why = "cannot read the file";
        if (p.status == ReadStatus::NotRegular)
            why = "not a regular file, skipped";
        else if (p.status == ReadStatus::TooLarge)
            why = "larger than 32 MB, skipped";
        std::fprintf(stderr, "%s\n", qmttags::FormatError(shownName, 0, why).c_str());
        return false;
    }
    const qmttags::ParseResult &r = p.result;
    for (const qmttags::Tag &tag : r.tags)
        if (limit.Admit(tag))
            out.Tag(tag, shownName);
    if (!r.ok) {
        out.Flush();
        std::fprintf(stderr, "%s\n",
                     qmttags::FormatError(shownName, r.errorLine, r.errorMessage).c_str());
    }
    return r.ok;
}

bool TagOne(const std::string &openPath, const std::string &shownName,
            const qmttags::TagOptions &options, qmttags::DefinitionLimit &limit, Output &out)
{
    return Emit(ReadAndParse(openPath, options), shownName, limit, out);
}

// Reads and parses files on every core while the caller writes them out in list order, so
// the output is the same as one thread's. Workers stay at most Window files ahead.
class ParallelParser {
public:
    static constexpr size_t Window = 256;

    ParallelParser(const std::vector<std::string> &paths, const qmttags::TagOptions &options)
        : m_paths(paths), m_options(options), m_slots(paths.size()), m_ready(paths.size(), 0)
    {
        unsigned n = std::thread::hardware_concurrency();
        n = std::max(1u, std::min(n, 8u));
        for (unsigned i = 0; i < n && i < paths.size(); ++i)
            m_workers.emplace_back([this] { Work(); });
    }
    ~ParallelParser()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_taken = m_paths.size(); // nothing more is started
            m_consumed = m_paths.size();
        }
        m_wake.notify_all();
        for (std::thread &t : m_workers)
            t.join();
    }
    // The parse of file i (in order), waiting for it; the slot is freed by Release.
    const Parsed &Get(size_t i)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return m_ready[i] != 0; });
        return m_slots[i];
    }
    void Release(size_t i)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_slots[i] = Parsed();
            m_consumed = i + 1;
        }
        m_wake.notify_all();
    }

private:
    void Work()
    {
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] {
                    return m_taken >= m_paths.size() || m_taken < m_consumed + Window;
                });
                if (m_taken >= m_paths.size())
                    return;
                i = m_taken++;
            }
            Parsed p = ReadAndParse(m_paths[i], m_options);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_slots[i] = std::move(p);
                m_ready[i] = 1;
            }
            m_done.notify_all();
        }
    }

    const std::vector<std::string> &m_paths;
    const qmttags::TagOptions &m_options;
    std::vector<Parsed> m_slots;
    std::vector<char> m_ready;
    size_t m_taken = 0, m_consumed = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_workers;
};

int Usage()
{
    std::fprintf(stderr, "usage: qmttags -p [--limit-defs N] -m PROJECT.qvmak\n"
                         "       qmttags [-5] [--limit-defs N] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    bool project = false;
    std::string makeFile;
    std::vector<std::string> files;
    qmttags::TagOptions options;
    int limitDefs = 0;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg == "-p")
            project = true;
        else if (arg == "-5")
            options.php5 = true;
        else if (arg == "--limit-defs" && a + 1 < argc) {
            const std::string n = argv[++a];
            if (n.empty() || n.size() > 6
                || n.find_first_not_of("0123456789") != std::string::npos)
                return Usage();
            limitDefs = std::atoi(n.c_str());
        }
        else if (arg == "-m" && a + 1 < argc)
            makeFile = argv[++a];
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage();
        else
            files.push_back(arg);
    }
    Output out;
    qmttags::DefinitionLimit limit(limitDefs);
    int status = 0;
    if (project) {
        if (makeFile.empty())
            return Usage();
        MakeFile make;
        if (!ReadMakeFile(makeFile, make)) {
            std::fprintf(stderr, "%s\n",
                         qmttags::FormatError(makeFile, 0, "cannot read the makefile").c_str());
            return 1;
        }
        std::fprintf(stderr, ">>> # %zu\n", make.phpFiles.size());
        std::fflush(stderr);
        std::vector<std::string> paths, names;
        for (const std::string &listed : make.phpFiles) {
            std::string name = listed;
            std::string path = name;
            if (!name.empty() && name[0] != '/' && !make.directory.empty())
                path = make.directory + "/" + name;
            // Names written on Windows use backslashes.
            if (name.find('\\') != std::string::npos && !Exists(path)) {
                for (char &c : name)
                    if (c == '\\')
                        c = '/';
                path = name[0] == '/' || make.directory.empty() ? name
                                                                : make.directory + "/" + name;
            }
            paths.push_back(path);
            names.push_back(name);
        }
        ParallelParser parser(paths, options);
        for (size_t i = 0; i < paths.size(); ++i) {
            if (!Emit(parser.Get(i), names[i], limit, out))
                status = 1;
            parser.Release(i);
            std::fprintf(stderr, ">>> %s\n", make.phpFiles[i].c_str());
        }
    } else {
        if (files.empty())
            return Usage();
        for (const std::string &f : files)
            if (!TagOne(f, f, options, limit, out))
                status = 1;
    }
    out.Flush();
    return status;
}
