// The desktop's file services: every open mode, the error codes of a failed
// open, positions, long reads, and handles that are not open.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace win;
using wintest::ReadFile;
using wintest::WriteFile;

class FilesTest : public wintest::DesktopTest {};

constexpr const char* kContent = "abcdef";

enum class Setup { Missing, Existing, ReadOnly, Directory, NoParent };

struct OpenCase {
  const char* label;
  Setup setup;
  UINT style;
  WORD errorCode;         // 0: the open succeeds
  const char* afterward;  // the file's content after open and close; null: no such file
};

const OpenCase kOpenCases[] = {
    {"probe of an existing file", Setup::Existing, OF_EXIST, 0, kContent},
    {"probe of a missing file", Setup::Missing, OF_EXIST, kErrorFileNotFound, nullptr},
    {"probe of a directory", Setup::Directory, OF_EXIST, kErrorAccessDenied, nullptr},
    {"read of an existing file", Setup::Existing, OF_READ, 0, kContent},
    {"read of a missing file", Setup::Missing, OF_READ, kErrorFileNotFound, nullptr},
    {"read of a read-only file", Setup::ReadOnly, OF_READ, 0, kContent},
    {"read in a missing directory", Setup::NoParent, OF_READ, kErrorPathNotFound, nullptr},
    {"write keeps the content", Setup::Existing, OF_WRITE, 0, kContent},
    {"write does not create", Setup::Missing, OF_WRITE, kErrorFileNotFound, nullptr},
    {"write of a read-only file", Setup::ReadOnly, OF_WRITE, kErrorAccessDenied, kContent},
    {"write of a directory", Setup::Directory, OF_WRITE, kErrorAccessDenied, nullptr},
    {"read-write keeps the content", Setup::Existing, OF_READWRITE, 0, kContent},
    {"create truncates", Setup::Existing, OF_CREATE, 0, ""},
    {"create makes a new file", Setup::Missing, OF_CREATE, 0, ""},
    {"create of a read-only file", Setup::ReadOnly, OF_CREATE, kErrorAccessDenied, kContent},
    {"create of a directory", Setup::Directory, OF_CREATE, kErrorAccessDenied, nullptr},
    {"create in a missing directory", Setup::NoParent, OF_CREATE, kErrorPathNotFound, nullptr},
};

void CheckEveryOpenCase() {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.label);
    const wintest::TempDir dir;
    std::string name = dir.Path("file.txt");
    switch (c.setup) {
      case Setup::Missing:
        break;
      case Setup::Existing:
        WriteFile(name, kContent);
        break;
      case Setup::ReadOnly:
        WriteFile(name, kContent);
        ::chmod(name.c_str(), 0444);
        break;
      case Setup::Directory:
        ::mkdir(name.c_str(), 0755);
        break;
      case Setup::NoParent:
        name = dir.Path("missing/file.txt");
        break;
    }
    OFSTRUCT of{};
    const HFILE file = OpenFile(name.c_str(), &of, c.style);
    EXPECT_EQ(of.nErrCode, c.errorCode);
    EXPECT_STREQ(of.szPathName, name.c_str());
    if (c.errorCode != 0) {
      EXPECT_EQ(file, HFILE_ERROR);
    } else if (c.style == OF_EXIST) {
      EXPECT_GE(file, 0);
      EXPECT_EQ(_lclose(file), HFILE_ERROR) << "a probe leaves no open handle";
    } else {
      ASSERT_GT(file, 0);
      EXPECT_EQ(_lclose(file), 0);
    }
    const bool isFile = std::filesystem::is_regular_file(name);
    ASSERT_EQ(isFile, c.afterward != nullptr);
    if (isFile) {
      EXPECT_EQ(ReadFile(name), c.afterward);
    }
  }
}

TEST_F(FilesTest, EachOpenModeOpensOrFailsWithTheDesktopsCode) {
  CheckEveryOpenCase();
}

#if defined(__x86_64__) && defined(__NR_statx)
// From now on statx(2) fails with EPERM in this process, as in a sandbox
// that does not know it (other system calls, and other architectures'
// numbering, pass). The C library itself stands in for statx where the
// kernel lacks it (ENOSYS).
bool RefuseStatx() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where statx is refused, the plain stat calls answer: every open mode, and
// a locked append that finds the end, give what they give with statx.
TEST_F(FilesTest, WhereStatxIsRefusedEveryOpenAnswersTheSame) {
  const std::string name = dir_.Path("log.txt");
  WriteFile(name, "abc");
  EXPECT_EXIT(
      {
        struct statx info {};
        if (!RefuseStatx()) std::_Exit(2);
        if (::statx(AT_FDCWD, "/", 0, STATX_TYPE, &info) == 0 || errno != EPERM) std::_Exit(3);
        CheckEveryOpenCase();
        const HFILE file = OpenFile(name.c_str(), nullptr, OF_WRITE | OF_SHARE_DENY_WRITE);
        EXPECT_GT(file, 0);
        EXPECT_EQ(_llseek(file, 0, 2), 3);
        EXPECT_EQ(_lwrite(file, "de", 2), 2u);
        EXPECT_EQ(_filelength(file), 5);
        EXPECT_EQ(_lclose(file), 0);
        EXPECT_EQ(ReadFile(name), "abcde");
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}
#endif

TEST_F(FilesTest, NamesThatAreNoFiles) {
  OFSTRUCT of{};
  EXPECT_EQ(OpenFile(nullptr, &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kErrorInvalidName);
  EXPECT_EQ(OpenFile("", &of, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kErrorFileNotFound);
  const std::string tooLong(5000, 'x');
  EXPECT_EQ(OpenFile(tooLong.c_str(), &of, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kErrorInvalidName);
  EXPECT_EQ(std::string(of.szPathName), tooLong.substr(0, sizeof of.szPathName - 1));
  EXPECT_EQ(OpenFile(tooLong.c_str(), nullptr, OF_READ), HFILE_ERROR) << "reOpen may be null";
}

TEST_F(FilesTest, WriteOpensInPlaceAndAppendsAtTheEnd) {
  const std::string name = dir_.Path("log.txt");
  WriteFile(name, "abc");
  const HFILE file = OpenFile(name.c_str(), nullptr, OF_WRITE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_llseek(file, 0, 1), 0) << "opened at the start";
  EXPECT_EQ(_llseek(file, 0, 2), 3);
  EXPECT_EQ(_lwrite(file, "de", 2), 2u);
  EXPECT_EQ(_llseek(file, 0, 1), 5);
  EXPECT_EQ(_lwrite(file, "", 0), 0u);
  EXPECT_EQ(_filelength(file), 5);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadFile(name), "abcde");
}

TEST_F(FilesTest, SeekOrigins) {
  const std::string name = dir_.Path("seek.bin");
  WriteFile(name, "0123456789");
  const HFILE file = OpenFile(name.c_str(), nullptr, OF_READ);
  ASSERT_GT(file, 0);
  struct {
    LONG offset;
    int origin;
    LONG expected;
  } const kSeeks[] = {{4, 0, 4},           {2, 1, 6}, {-3, 1, 3},           {-1, 2, 9},
                      {5, 2, 15},          {0, 0, 0}, {-1, 0, HFILE_ERROR}, {0, 3, HFILE_ERROR},
                      {0, -1, HFILE_ERROR}};
  for (const auto& seek : kSeeks) {
    EXPECT_EQ(_llseek(file, seek.offset, seek.origin), seek.expected)
        << seek.offset << " from " << seek.origin;
  }
  char byte = 0;
  EXPECT_EQ(_llseek(file, 7, 0), 7);
  EXPECT_EQ(_lread(file, &byte, 1), 1u);
  EXPECT_EQ(byte, '7');
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(FilesTest, HreadReadsPast64KilobytesInOneCall) {
  constexpr size_t kSize = 3 * 65536 + 123;
  std::string bytes(kSize, '\0');
  for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const std::string name = dir_.Path("big.bin");
  WriteFile(name, bytes);
  const HFILE file = OpenFile(name.c_str(), nullptr, OF_READ);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_filelength(file), static_cast<long>(kSize));
  std::vector<char> buffer(kSize + 100);
  EXPECT_EQ(_hread(file, buffer.data(), static_cast<long>(buffer.size())), static_cast<long>(kSize))
      << "fewer only at the end of the file";
  EXPECT_EQ(std::string(buffer.data(), kSize), bytes);
  EXPECT_EQ(_hread(file, buffer.data(), 10), 0) << "at the end";
  EXPECT_EQ(_llseek(file, 0, 0), 0);
  EXPECT_EQ(_lread(file, buffer.data(), 70000), 70000u);
  EXPECT_EQ(_hread(file, buffer.data(), -1), HFILE_ERROR);
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(FilesTest, AccessFollowsTheMode) {
  const std::string name = dir_.Path("data.txt");
  WriteFile(name, kContent);
  char buffer[8] = {};
  const HFILE reader = OpenFile(name.c_str(), nullptr, OF_READ);
  EXPECT_EQ(_lwrite(reader, "x", 1), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lclose(reader), 0);
  const HFILE writer = OpenFile(name.c_str(), nullptr, OF_WRITE);
  EXPECT_EQ(_lread(writer, buffer, 1), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lclose(writer), 0);
  const HFILE both = OpenFile(name.c_str(), nullptr, OF_READWRITE);
  EXPECT_EQ(_lwrite(both, "XY", 2), 2u);
  EXPECT_EQ(_lread(both, buffer, 8), 4u);
  EXPECT_STREQ(buffer, "cdef");
  EXPECT_EQ(_lclose(both), 0);
  const HFILE created = OpenFile(name.c_str(), nullptr, OF_CREATE);
  EXPECT_EQ(_lwrite(created, "new", 3), 3u);
  EXPECT_EQ(_lclose(created), 0);
  EXPECT_EQ(ReadFile(name), "new");
}

TEST_F(FilesTest, CreatedFilesFollowTheUmask) {
  const mode_t previous = ::umask(027);
  const std::string name = dir_.Path("made.txt");
  const HFILE file = OpenFile(name.c_str(), nullptr, OF_CREATE);
  ::umask(previous);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_lclose(file), 0);
  struct stat info {};
  ASSERT_EQ(::stat(name.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// The descriptors of this process that refer to path.
std::vector<int> DescriptorsOf(const std::string& path) {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
      found.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  return found;
}

TEST_F(FilesTest, OpenFilesAreNotInheritedByPrograms) {
  const std::string name = dir_.Path("private.txt");
  const HFILE created = OpenFile(name.c_str(), nullptr, OF_CREATE);
  const HFILE read = OpenFile(name.c_str(), nullptr, OF_READ);
  const std::vector<int> descriptors = DescriptorsOf(name);
  ASSERT_EQ(descriptors.size(), 2u);
  for (int fd : descriptors) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
  EXPECT_EQ(_lclose(created), 0);
  EXPECT_EQ(_lclose(read), 0);
  EXPECT_TRUE(DescriptorsOf(name).empty()) << "closed for real";
}

TEST_F(FilesTest, HandlesThatAreNotOpenFail) {
  const std::string name = dir_.Path("once.txt");
  const HFILE file = OpenFile(name.c_str(), nullptr, OF_CREATE);
  ASSERT_GT(file, 0);
  EXPECT_EQ(_lclose(file), 0);
  char byte = 0;
  for (const HFILE bad : {file, HFILE_ERROR, 0, 4096}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(_lclose(bad), HFILE_ERROR);
    EXPECT_EQ(_lread(bad, &byte, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_hread(bad, &byte, 1), HFILE_ERROR);
    EXPECT_EQ(_lwrite(bad, &byte, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_llseek(bad, 0, 0), HFILE_ERROR);
    EXPECT_EQ(_filelength(bad), -1);
  }
}

TEST_F(FilesTest, HandlesAreSmallAndCounted) {
  const std::string name = dir_.Path("many.txt");
  WriteFile(name, kContent);
  std::vector<HFILE> files;
  for (int i = 0; i < 5; ++i) files.push_back(OpenFile(name.c_str(), nullptr, OF_READ));
  EXPECT_EQ(diag::OpenFiles(), 5u);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_GT(files[i], 0);
    EXPECT_LT(files[i], 64);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(files[i], files[j]);
  }
  for (HFILE file : files) EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(diag::OpenFiles(), 0u);
}

}  // namespace
