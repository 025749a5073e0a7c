#include "output/FileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

namespace tolmara {

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
    throw OutputError("Cannot write '" + path + "': " + std::generic_category().message(error));
}

// Writes everything, resuming after interrupts and partial writes; returns 0
// or the errno of the failure.
int WriteAll(int fd, std::string_view content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

bool SameFile(const struct stat& a, int fd) {
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Devices, pipes and sockets are written in place: they cannot be replaced
// by a renamed file, and a temporary file beside them (in /dev, say) would
// be wrong.
void WriteInPlace(const std::string& path, std::string_view content) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        Fail(path, errno);
    const int writeError = WriteAll(fd, content);
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (writeError != 0)
        Fail(path, writeError);
    if (closeError != 0 && closeError != EINTR)
        Fail(path, closeError);
}

// A file that is this program's standard output or error (a regular file
// reached as /dev/stdout, for example) gets the text through that stream's
// descriptor: replacing the file would cut the stream off from it.
void WriteToStream(const std::string& path, int fd, std::string_view content) {
    if (const int error = WriteAll(fd, content); error != 0)
        Fail(path, error);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates ".NAME.XXXXXX" beside the target with the default permissions
// (0666 less the umask), as a newly created target would get them.
int CreateTemporaryFile(const std::string& target, std::string& temporaryPath) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device entropy;
    std::mt19937 random(entropy());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    const std::string prefix = FolderOf(target) + "/." + NameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, ' ');
        for (char& c : suffix)
            c = kLetters[pick(random)];
        temporaryPath = prefix + suffix;
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != EINTR)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Writes a temporary file beside `target` and renames it over the target, so
// the target holds either its old text or the whole new one. `existing` is
// the target's status when it exists, whose permissions the new file keeps.
void ReplaceFile(const std::string& path, const std::string& target, const struct stat* existing,
                 std::string_view content) {
    std::string temporaryPath;
    const int fd = CreateTemporaryFile(target, temporaryPath);
    if (fd < 0)
        Fail(path, errno);

    int error = 0;
    if (existing) {
        // Only a privileged process can give the file back to its owner;
        // elsewhere the new file belongs to this process, like any it creates.
        [[maybe_unused]] const bool ownerKept =
            ::fchown(fd, existing->st_uid, existing->st_gid) == 0;
        if (::fchmod(fd, existing->st_mode & 07777) != 0)
            error = errno;
    }
    if (error == 0)
        error = WriteAll(fd, content);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temporaryPath.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporaryPath.c_str());
        Fail(path, error);
    }

    // Make the rename itself durable; a folder that cannot be synced (some
    // file systems refuse) does not make the written file wrong.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

void WriteTextFile(const std::string& path, std::string_view content) {
    if (path.empty())
        Fail(path, ENOENT);

    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            Fail(path, errno);
        ReplaceFile(path, path, nullptr, content);
        return;
    }
    if (S_ISDIR(status.st_mode))
        Fail(path, EISDIR);
    if (!S_ISREG(status.st_mode)) {
        WriteInPlace(path, content);
        return;
    }
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        if (SameFile(status, stream)) {
            WriteToStream(path, stream, content);
            return;
        }
    }

    // The rename needs only the folder's permission; the file's own must be
    // asked for explicitly. A file without any write permission is refused
    // even where the process could override it (as root), as an editor would.
    if (::access(path.c_str(), W_OK) != 0)
        Fail(path, errno);
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        Fail(path, EACCES);

    // A symbolic link stays a link: the file it leads to is replaced, beside
    // itself, wherever it lies.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        Fail(path, errno);
    ReplaceFile(path, resolved, &status, content);
}

} // namespace tolmara
