// pairvex-cli itself in a child process (POSIX): its standard streams set up as a shell
// would set them, signals sent to it, its exit status as the shell reports it.
#pragma once

#ifndef _WIN32
#include <sys/types.h>

#include <string>
#include <vector>

class ChildProcess {
public:
    struct Streams {
        int in = -1;                  // descriptor for the child's standard input; -1: /dev/null
        int out = -1;                 // for its standard output; -1: a pipe read by Out()
        int err = -1;                 // for its standard error; -1: a pipe read by Err()
        std::string program;          // the executable; empty: Program()
        unsigned long memoryMiB = 0;  // a bound on its address space; 0: none
        unsigned long files = 0;      // a bound on its open descriptors (ulimit -n); 0: none
        bool asNobody = false;        // run as the user nobody, when the tests run as root
    };

    // Starts the program built beside the tests with args; env entries "NAME=VALUE" are
    // added to the environment (the tests' own locale and catalogue settings included).
    ChildProcess(const std::vector<std::string>& args, const Streams& streams,
                 const std::vector<std::string>& env = {});
    explicit ChildProcess(const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Signal(int signal) const;
    pid_t Pid() const { return m_pid; }
    // Waits for the end: the exit code, or 128 + the signal that ended it (as the shell
    // reports it). Reads the pipes meanwhile.
    int Wait();
    // What the child wrote on its piped stdout / stderr so far (all of it after Wait).
    const std::string& Out() const { return m_out; }
    const std::string& Err() const { return m_err; }
    // Reads the piped stderr until it holds text or the child ends; false if it ended first.
    bool WaitForErr(const std::string& text);
    bool EndedBySignal() const { return m_signaled; }

    // The executable the tests run.
    static std::string Program();

private:
    // Reads what the pipes hold; blocks up to timeoutMs for something to come.
    bool Pump(int timeoutMs);

    pid_t m_pid = -1;
    int m_outPipe = -1;
    int m_errPipe = -1;
    std::string m_out;
    std::string m_err;
    bool m_waited = false;
    bool m_signaled = false;
    int m_status = -1;
};
#endif
