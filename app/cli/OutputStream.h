// A stream the program's results go to (standard output), with its write errors kept: the
// first failed write's reason is what Finish tells, as "pairvex-cli: write error: No space
// left on device", so a full disk or a closed pipe never passes for success.
#pragma once

#include <cstdio>
#include <string_view>

class OutputStream {
public:
    explicit OutputStream(std::FILE* stream) : m_stream(stream) {}

    // False once any write failed.
    bool Write(std::string_view bytes);
    // The text and a line feed.
    bool WriteLine(std::string_view text);
    bool Flush();
    bool Failed() const { return m_failed; }
    // Flushes; when any write failed, says so on err and returns false.
    bool Finish(std::FILE* err);

private:
    void Fail();

    std::FILE* m_stream;
    bool m_failed = false;
    int m_error = 0;  // errno of the first failure
};
