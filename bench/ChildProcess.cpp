/*
 * Forks a child that runs one benchmark case and sends its result back through a pipe, while the
 * parent reads until end of file, reaps the child and records its peak memory. The message is one
 * tag byte, 'k' followed by the raw bytes of the doubles or 'e' followed by the exception text,
 * and the parent decodes it by that tag.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolmara::bench {

namespace {

// Loops over partial writes and retries when a signal interrupts; any error or zero-byte write
// returns false.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads until end of file or an error; end of file comes only once every write end of the pipe is
// closed.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

} // namespace

ChildResult RunInChild(const std::function<std::vector<double>()>& work) {
    ChildResult result;
    int channel[2];
    if (pipe(channel) != 0) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        result.error = std::string("fork: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return result;
    }
    if (pid == 0) {
        // The kernel sends SIGKILL to the child when its parent thread dies.
        prctl(PR_SET_PDEATHSIG, SIGKILL); // a stopped benchmark leaves no case running
        close(channel[0]);
        int status = 0;
        // First byte: 'k' and the numbers, or 'e' and the message.
        try {
            const std::vector<double> numbers = work();
            const char tag = 'k';
            status = WriteAll(channel[1], &tag, 1) &&
                             WriteAll(channel[1], numbers.data(), numbers.size() * sizeof(double))
                         ? 0
                         : 1;
        } catch (const std::exception& failure) {
            const char tag = 'e';
            WriteAll(channel[1], &tag, 1);
            WriteAll(channel[1], failure.what(), std::strlen(failure.what()));
            status = 1;
        }
        close(channel[1]);
        // _exit skips atexit handlers and the stdio buffers copied from the parent by fork, so
        // nothing is flushed twice.
        _exit(status);
    }
    // Closing the parent's write end is needed, or ReadAll would never see end of file.
    close(channel[1]);
    const std::string message = ReadAll(channel[0]);
    close(channel[0]);
    int status = 0;
    rusage usage{};
    // wait4 retried on EINTR also returns the child's rusage, the source of the peak memory.
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
    // An empty message or a child that did not exit normally gives no numbers; a signal, for
    // example from running out of memory, is named.
    if (message.empty() || !WIFEXITED(status)) {
        result.error = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                           : "no result from the case";
        return result;
    }
    if (message[0] == 'e') {
        result.error = message.substr(1);
        return result;
    }
    // The bytes after the tag are split into whole doubles; 17 bytes give two numbers.
    result.numbers.resize((message.size() - 1) / sizeof(double));
    std::memcpy(result.numbers.data(), message.data() + 1, result.numbers.size() * sizeof(double));
    // A 'k' message with a nonzero exit status means the write of the numbers failed.
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.ok)
        result.error = "the case did not finish";
    return result;
}

} // namespace tolmara::bench
