/*
 * Runs the CLI under test through fork and execve, with its standard streams sent to given
 * descriptors or to close-on-exec pipes. The constructor builds argv and envp before forking, so
 * the child only redirects, sets limits and execs. Wait drains both pipes through Pump until each
 * reaches end of file, then reaps the child once and caches a shell-style status. WaitForErr also
 * reads through Pump. The destructor kills and reaps a child that was never waited for.
 */
#ifndef _WIN32
#include "ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {
// Resetting to -1 lets Pump and the destructor skip a descriptor that is already closed.
void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
}  // namespace

std::string ChildProcess::Program() {
    return PAIRVEX_CLI_PATH;
}

ChildProcess::ChildProcess(const std::vector<std::string>& args) : ChildProcess(args, Streams{}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& args, const Streams& streams,
                           const std::vector<std::string>& env) {
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the executed program; dup2 onto 0-2 makes copies
    // without the flag. If a pipe cannot be made, m_pid stays -1 and Wait returns -1.
    if (streams.out < 0 && ::pipe2(outPipe, O_CLOEXEC) != 0) return;
    if (streams.err < 0 && ::pipe2(errPipe, O_CLOEXEC) != 0) return;
    std::vector<std::string> argStrings = {streams.program.empty() ? Program() : streams.program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers point into argStrings, which must outlive execve; the child's copy of this
    // frame keeps them alive.
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The given entries replace the environment's of the same name.
    std::vector<std::string> envStrings = env;
    // Given entries win: with env {"LANG=C"} and LANG=fr_FR.UTF-8 in environ, only LANG=C reaches
    // the child.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& given : env)
            replaced = replaced || given.substr(0, given.find('=')) == name;
        if (!replaced) envStrings.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    m_pid = ::fork();
    if (m_pid == 0) {
        const int in = streams.in >= 0 ? streams.in : ::open("/dev/null", O_RDONLY);
        const int out = streams.out >= 0 ? streams.out : outPipe[1];
        const int err = streams.err >= 0 ? streams.err : errPipe[1];
        // 126 marks a failure to set up, kept apart from 127 for a failed execve.
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        if (streams.memoryMiB != 0) {
            const rlimit limit = {streams.memoryMiB << 20, streams.memoryMiB << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (streams.files != 0) {
            const rlimit limit = {streams.files, streams.files};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        }
        // The supplementary groups and the gid are dropped before the uid, because once setuid
        // leaves root, the process may no longer change them.
        if (streams.asNobody && ::getuid() == 0) {
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(126);
        }
        // Signals as a shell leaves them to the programs it starts.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(s, SIG_DFL);
        // An ignored disposition and the signal mask survive execve, so whatever the test runner
        // set is cleared here.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes its write ends, so a read returns 0 once the child and its descendants
    // close theirs.
    if (outPipe[1] >= 0) ::close(outPipe[1]);
    if (errPipe[1] >= 0) ::close(errPipe[1]);
    m_outPipe = outPipe[0];
    m_errPipe = errPipe[0];
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_waited) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    Close(m_outPipe);
    Close(m_errPipe);
}

void ChildProcess::Signal(int signal) const {
    if (m_pid > 0) ::kill(m_pid, signal);
}

bool ChildProcess::Pump(int timeoutMs) {
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {m_outPipe, m_errPipe})
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    if (count == 0) return false;
    // A timeout or a poll error still returns true, so the loop in Wait keeps calling.
    if (::poll(fds, count, timeoutMs) <= 0) return true;
    for (nfds_t i = 0; i < count; ++i) {
        // A hang-up also sets revents; the read then returns 0 and the descriptor is closed.
        if (fds[i].revents == 0) continue;
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        int& fd = fds[i].fd == m_outPipe ? m_outPipe : m_errPipe;
        std::string& text = fds[i].fd == m_outPipe ? m_out : m_err;
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else
            Close(fd);
    }
    return true;
}

bool ChildProcess::WaitForErr(const std::string& text) {
    while (m_err.find(text) == std::string::npos) {
        if (m_errPipe < 0) return false;
        Pump(1000);
    }
    return true;
}

int ChildProcess::Wait() {
    if (m_waited) return m_status;
    // Both pipes are drained before waitpid, so a child blocked on a full pipe can still finish.
    while (Pump(1000)) {
    }
    int status = 0;
    if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid) return -1;
    m_waited = true;
    m_signaled = WIFSIGNALED(status);
    // A child ended by SIGTERM (15) reports 143, as a shell would.
    m_status = m_signaled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return m_status;
}
#endif
