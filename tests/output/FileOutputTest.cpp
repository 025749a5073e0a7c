#include "output/FileOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tolmara {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// The message WriteTextFile throws, or "" when it succeeds.
std::string WriteError(const std::string& path, const std::string& content) {
    try {
        WriteTextFile(path, content);
    } catch (const OutputError& error) {
        return error.what();
    }
    return "";
}

class WriteTextFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tolmara-output-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(WriteTextFileTest, ReplacesTheWholeFileAndKeepsItsPermissions) {
    const fs::path target = folder_ / "report.txt";
    WriteTextFile(target, "first\r\n");
    EXPECT_EQ(ReadFile(target), "first\r\n");

    PutFile(target, std::string(5000, 'x'));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteTextFile(target, "short\r\n");
    EXPECT_EQ(ReadFile(target), "short\r\n");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(folder_), std::set<std::string>{"report.txt"});
}

TEST_F(WriteTextFileTest, ASymbolicLinkStaysALinkToTheNewText) {
    const fs::path target = folder_ / "real.csv";
    const fs::path link = folder_ / "link.csv";
    PutFile(target, "old");
    fs::create_symlink(target, link);
    WriteTextFile(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new");
}

TEST_F(WriteTextFileTest, FailuresNameThePathAndTheReason) {
    const std::string missing = (folder_ / "no-such-folder" / "out.txt").string();
    EXPECT_EQ(WriteError(missing, "x"),
              "Cannot write '" + missing + "': No such file or directory");
    EXPECT_EQ(WriteError(folder_.string(), "x"),
              "Cannot write '" + folder_.string() + "': Is a directory");
    EXPECT_EQ(WriteError("", "x"), "Cannot write '': No such file or directory");
    EXPECT_EQ(WriteError("/dev/full", "x"), "Cannot write '/dev/full': No space left on device");
    EXPECT_EQ(WriteError("/dev/null", "x"), "");
    EXPECT_TRUE(Names(folder_).empty());
}

TEST_F(WriteTextFileTest, AReadOnlyFileStaysUnchanged) {
    const fs::path target = folder_ / "kept.txt";
    PutFile(target, "keep me");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(WriteError(target, "new"),
              "Cannot write '" + target.string() + "': Permission denied");
    EXPECT_EQ(ReadFile(target), "keep me");
    EXPECT_EQ(Names(folder_), std::set<std::string>{"kept.txt"});
}

// The rename that replaces a file needs only the folder's permission, so the
// file's own must be checked: another user's file that this user may not
// write stays as it is, even in a folder open to all. Set up as the superuser
// and run as "nobody" in a child process; the child exits 0 when all is well.
void WriteAsNobody(const fs::path& folder) {
    const fs::path othersFile = folder / "others.txt";
    const fs::path closedFolder = folder / "closed";
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        std::exit(2);
    const bool fileKept = WriteError(othersFile, "new") ==
                              "Cannot write '" + othersFile.string() + "': Permission denied" &&
                          ReadFile(othersFile) == "root's";
    const bool folderRefused =
        WriteError(closedFolder / "new.txt", "x") ==
        "Cannot write '" + (closedFolder / "new.txt").string() + "': Permission denied";
    const bool nothingLeft = Names(folder) == std::set<std::string>{"closed", "others.txt"};
    std::exit(fileKept && folderRefused && nothingLeft ? 0 : 1);
}

TEST_F(WriteTextFileTest, AnotherUsersFileAndAClosedFolderAreRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to set up files of another user";
    PutFile(folder_ / "others.txt", "root's");
    fs::permissions(folder_ / "others.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_directory(folder_ / "closed");
    fs::permissions(folder_ / "closed",
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder_, fs::perms::all);
    EXPECT_EXIT(WriteAsNobody(folder_), ::testing::ExitedWithCode(0), "");
}

// A write that fails half-way (here at a file size limit) leaves the old
// text and no temporary file. Runs in a child process, which alone gets the
// limit; the child exits 0 when all is as it should be.
void WriteOverFileSizeLimit(const fs::path& folder) {
    const fs::path target = folder / "results.csv";
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string message = WriteError(target, std::string(1000, 'y'));
    const bool ok = message == "Cannot write '" + target.string() + "': File too large" &&
                    ReadFile(target) == "old" &&
                    Names(folder) == std::set<std::string>{"results.csv"};
    std::exit(ok ? 0 : 1);
}

TEST_F(WriteTextFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    PutFile(folder_ / "results.csv", "old");
    EXPECT_EXIT(WriteOverFileSizeLimit(folder_), ::testing::ExitedWithCode(0), "");
}

// A file that is the program's standard output (as /dev/stdout) gets the text
// through the stream: the file stays the one the stream writes to.
void WriteToRedirectedStandardOutput(const fs::path& folder) {
    const fs::path target = folder / "stdout.txt";
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    struct stat before {};
    ::fstat(STDOUT_FILENO, &before);
    const std::string message = WriteError("/dev/stdout", "report\r\n");
    struct stat after {};
    ::stat(target.c_str(), &after);
    const bool ok = message.empty() && ReadFile(target) == "report\r\n" &&
                    before.st_ino == after.st_ino &&
                    Names(folder) == std::set<std::string>{"stdout.txt"};
    std::exit(ok ? 0 : 1);
}

TEST_F(WriteTextFileTest, StandardOutputRedirectedToAFileIsWrittenThroughTheStream) {
    EXPECT_EXIT(WriteToRedirectedStandardOutput(folder_), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tolmara
