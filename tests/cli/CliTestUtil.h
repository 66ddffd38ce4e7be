// Runs pairvex-cli in this process with its output caught in files, and sets the language it
// speaks.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CliApp.h"
#include "TempDir.h"

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// A stream on a file of a temporary folder, read back whole by Text().
class CaughtStream {
public:
    CaughtStream(const TempDir& dir, const char* name)
        : m_path((dir.Path() / name).string()), m_stream(std::fopen(m_path.c_str(), "w+b")) {}
    ~CaughtStream() {
        if (m_stream) std::fclose(m_stream);
    }
    CaughtStream(const CaughtStream&) = delete;
    CaughtStream& operator=(const CaughtStream&) = delete;

    std::FILE* Stream() const { return m_stream; }
    std::string Text() {
        std::fflush(m_stream);
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
    std::FILE* m_stream;
};

// The language pairvex-cli speaks while the object lives: LANG as given, LANGUAGE as given
// or unset, LC_ALL and LC_MESSAGES unset; the texts are taken again at once. The tests start
// under LANG=C (CliTestUtil.cpp) with the build tree's catalogues.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* lang, const char* language = nullptr);
    // Any of LANG, LANGUAGE, LC_ALL and LC_MESSAGES as given, the others unset.
    explicit ScopedLocale(const std::vector<std::pair<std::string, std::string>>& variables);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The French locale, or a skip of the test where the system or the build has none (the
// Windows build speaks English only).
#define PAIRVEX_REQUIRE_FRENCH()                                                        \
    do {                                                                                \
        if (!FrenchAvailable()) GTEST_SKIP() << "no French here: run scripts/setup.sh"; \
    } while (false)
// True when LANG=fr_FR.UTF-8 gives French messages: a Linux build on a system where the
// locale was generated.
bool FrenchAvailable();

// A language a test runs in, and which of its two texts it expects.
struct Language {
    const char* lang;
    bool french;
    const char* Pick(const char* english, const char* frenchText) const {
        return french ? frenchText : english;
    }
};
// English always; French too where it is available.
std::vector<Language> Languages();

// Bytes a process has read so far, read and pread calls alike ("self": this one), from
// /proc/PID/io; 0 where the system tells none.
inline long long BytesRead(const std::string& pid = "self") {
    std::ifstream io("/proc/" + pid + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

inline CliResult RunCli(std::vector<std::string> args, bool errIsTerminal = false) {
    TempDir dir;
    CaughtStream out(dir, "out");
    CaughtStream err(dir, "err");
    args.insert(args.begin(), "pairvex-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    CliResult result;
    result.status = CliApp::Run(static_cast<int>(argv.size()), argv.data(), out.Stream(),
                                err.Stream(), errIsTerminal);
    result.out = out.Text();
    result.err = err.Text();
    return result;
}
