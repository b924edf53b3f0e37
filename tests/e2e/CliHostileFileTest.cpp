// kestrum-cli on names that are not plain profile files (devices, FIFOs, link
// loops, a full disk, huge files) and on values a profile cannot hold: each
// ends in time with a clear message and the exit code, and never replaces or
// changes what the name stood for.

#include "ProgramFolderCopy.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Checks the effective user id, not the real one, so a run under sudo counts as root. It gates the
// cases that need mknod for a device node or chown to another owner.
bool isRoot() {
  return ::geteuid() == 0;
}

// What a name stands for, without opening it: type, inode, size, time and
// link target. A replaced or rewritten file shows a different print.
QString fingerprint(const QString &path) {
  struct stat st {};
  // lstat does not follow links, so in the loop and dangling cases the print describes
  // Target.Kestrum itself. A name that does not exist maps to a fixed marker, so a name that is
  // still absent after the run compares equal.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
    return QStringLiteral("<missing>");
  // The mode is printed in octal so the type bits and permissions read as in ls. The nanosecond
  // part of mtime catches a rewrite within the same second, and symLinkTarget is empty for a
  // non-link.
  return QStringLiteral("mode %1 ino %2 size %3 mtime %4.%5 -> %6")
      .arg(st.st_mode, 0, 8)
      .arg(st.st_ino)
      .arg(st.st_size)
      .arg(st.st_mtim.tv_sec)
      .arg(st.st_mtim.tv_nsec)
      .arg(QFileInfo(path).symLinkTarget());
}

// One row of the table-driven test: how to build the hostile name, the command line to run against
// it, and what the run must produce.
struct HostileCase {
  const char *name;
  // Prepares {dir}/Target.Kestrum (or other names); false: skip here.
  bool (*setup)(const QString &dir);
  QStringList args; // "{dir}" stands for the program folder
  // Expected exit status. The table uses 1 for a refused file and 2 for a refused value or bad
  // usage.
  int exitCode;
  // A fragment that standard error must contain, compared case-insensitively.
  const char *errorHolds;
  // Relative to the program folder, e.g. Template/Default.Kestrum in SetFromFifo.
  const char *unchanged; // the name whose fingerprint must not change
};

// Copies the folder's Template/Default.Kestrum to a name relative to dir. QFile::copy returns
// false if the destination exists, so each case relies on a fresh folder.
bool copyTemplate(const QString &dir, const QString &to) {
  return QFile::copy(dir + QStringLiteral("/Template/Default.Kestrum"),
                     dir + QLatin1Char('/') + to);
}

// Setup for cases that need a well-formed profile named Good.Kestrum.
bool goodProfile(const QString &dir) {
  return copyTemplate(dir, QStringLiteral("Good.Kestrum"));
}

// Only root may create a character device, so for any other user this returns false and the case
// is skipped instead of failing. Because of the && short-circuit, mknod is not even tried.
bool deviceNode(const QString &dir) {
  // The same node as /dev/zero: reading it never ends.
  return isRoot() && ::mknod(QFile::encodeName(dir + QStringLiteral("/Target.Kestrum")).constData(),
                             S_IFCHR | 0644, makedev(1, 5)) == 0;
}

// mkfifo needs no privilege. Opening a FIFO for reading with no writer blocks, which is what the
// 20 s limit in the test body guards against.
bool fifo(const QString &dir) {
  return ::mkfifo(QFile::encodeName(dir + QStringLiteral("/Target.Kestrum")).constData(), 0644) ==
         0;
}

// Target points at Other and Other back at Target, so resolving either one never ends. The first
// link is made while its target does not exist yet, which a symlink allows.
bool linkLoop(const QString &dir) {
  return QFile::link(dir + QStringLiteral("/Other.Kestrum"),
                     dir + QStringLiteral("/Target.Kestrum")) &&
         QFile::link(dir + QStringLiteral("/Target.Kestrum"),
                     dir + QStringLiteral("/Other.Kestrum"));
}

// Gone.Kestrum is never created, so the link resolves to nothing.
bool danglingLink(const QString &dir) {
  return QFile::link(dir + QStringLiteral("/Gone.Kestrum"),
                     dir + QStringLiteral("/Target.Kestrum"));
}

// Setup for cases whose trouble lies in the arguments alone. Here the watched name must stay
// absent: Missing.Kestrum must not be created by set, and New.Kestrum must not appear when its
// template is missing.
bool nothing(const QString &) {
  return true;
}

// A leading @ makes the CLI read assignments from the named file. SetFromDevZero and SetFromFifo
// therefore aim the hostile input at that path while watching the profile being set.
const HostileCase kCases[] = {
    {"SetOnDeviceNode",
     deviceNode,
     {"set", "{dir}/Target.Kestrum", "ProfileName=x"},
     1,
     "a device",
     "Target.Kestrum"},
    {"DumpDeviceNode",
     deviceNode,
     {"dump", "{dir}/Target.Kestrum"},
     1,
     "a device",
     "Target.Kestrum"},
    {"SetOnFifo",
     fifo,
     {"set", "{dir}/Target.Kestrum", "ProfileName=x"},
     1,
     "a FIFO",
     "Target.Kestrum"},
    {"DumpFifo", fifo, {"dump", "{dir}/Target.Kestrum"}, 1, "a FIFO", "Target.Kestrum"},
    {"CfgFifo", fifo, {"cfg", "{dir}/Target.Kestrum"}, 1, "a FIFO", "Target.Kestrum"},
    {"SetOnLinkLoop",
     linkLoop,
     {"set", "{dir}/Target.Kestrum", "ProfileName=x"},
     1,
     "loops",
     "Target.Kestrum"},
    {"DumpLinkLoop", linkLoop, {"dump", "{dir}/Target.Kestrum"}, 1, "loops", "Target.Kestrum"},
    {"SetOnDanglingLink",
     danglingLink,
     {"set", "{dir}/Target.Kestrum", "ProfileName=x"},
     1,
     "link to nothing",
     "Target.Kestrum"},
    {"SetFromDevZero",
     goodProfile,
     {"set", "{dir}/Good.Kestrum", "@/dev/zero"},
     1,
     "a device",
     "Good.Kestrum"},
    {"SetFromFifo",
     fifo,
     {"set", "{dir}/Template/Default.Kestrum", "@{dir}/Target.Kestrum"},
     1,
     "a FIFO",
     "Template/Default.Kestrum"},
    {"SetSwitchToTwo",
     goodProfile,
     {"set", "{dir}/Good.Kestrum", "DebugOn=2"},
     2,
     "DebugOn",
     "Good.Kestrum"},
    {"SetSwitchToWord",
     goodProfile,
     {"set", "{dir}/Good.Kestrum", "DebugOn=yes"},
     2,
     "DebugOn",
     "Good.Kestrum"},
    {"SetOnMissingFile",
     nothing,
     {"set", "{dir}/Missing.Kestrum", "ProfileName=x"},
     1,
     "Missing.Kestrum",
     "Missing.Kestrum"},
    {"NewOverExistingFile",
     goodProfile,
     {"new", "{dir}/Good.Kestrum"},
     1,
     "exists already",
     "Good.Kestrum"},
    {"NewOverLinkLoop", linkLoop, {"new", "{dir}/Target.Kestrum"}, 1, "loops", "Target.Kestrum"},
    {"NewFromMissingTemplate",
     nothing,
     {"new", "{dir}/New.Kestrum", "--template", "Nope"},
     1,
     "Nope.Kestrum",
     "New.Kestrum"},
    {"NewWithoutProfile", nothing, {"new"}, 2, "usage", "New.Kestrum"},
};

// gtest finds this by argument-dependent lookup in this namespace, so failure messages show the
// case name instead of a byte dump of the struct.
void PrintTo(const HostileCase &c, std::ostream *os) {
  *os << c.name;
}

// A parameterised fixture with no state of its own; each run builds its own ProgramFolderCopy.
class CliHostileFile : public testing::TestWithParam<HostileCase> {};

TEST_P(CliHostileFile, RefusesInTimeAndLeavesTheNameAlone) {
  const HostileCase &c = GetParam();
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  // Setup runs before the fingerprint is taken, so the print describes the hostile name as built.
  // A false return skips the case rather than failing it.
  if (!c.setup(folder.path()))
    GTEST_SKIP() << "cannot prepare this case here (needs root?)";
  // Resolved against the program folder because unchanged is a relative name.
  const QString watched = folder.file(QLatin1String(c.unchanged));
  const QString before = fingerprint(watched);

  QStringList args = c.args;
  // Every occurrence is replaced, so "@{dir}/Target.Kestrum" becomes @ followed by the absolute
  // FIFO path.
  args.replaceInStrings(QStringLiteral("{dir}"), folder.path());
  ProgramFolderCopy::Limits limits;
  limits.timeoutMs = 20000; // a read that blocks on a FIFO never ends by itself
  const auto run = folder.cli(args, limits);

  // Going by the failure message, crashed also covers the kill at the time limit, so a hang on a
  // FIFO or device fails here instead of stalling the suite.
  EXPECT_FALSE(run.crashed) << "killed after 20 s or crashed";
  EXPECT_EQ(run.exitCode, c.exitCode) << qPrintable(run.err);
  // Standard error is printed on failure, so a wrong message shows without a rerun.
  EXPECT_TRUE(run.err.contains(QLatin1String(c.errorHolds), Qt::CaseInsensitive))
      << qPrintable(run.err);
  // Any rename over the name, truncation or rewrite changes its inode, size or mtime, and so the
  // print.
  EXPECT_EQ(fingerprint(watched), before);
}

// Each instance is named after its row, so row names must be unique and usable as gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, CliHostileFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase> &info) {
                           return std::string(info.param.name);
                         });

// Runs dump and returns the text after "name=" on the first matching line. The = in the prefix
// keeps a key from matching a longer key that starts with it. If the key is absent, it returns a
// marker holding dump's standard error, so the EXPECT_EQ shows why.
QString dumpValue(const ProgramFolderCopy &folder, const QString &profile, const QString &name) {
  const auto dump = folder.cli({QStringLiteral("dump"), profile});
  for (const QString &line : dump.out.split(QLatin1Char('\n')))
    if (line.startsWith(name + QLatin1Char('=')))
      return line.mid(name.size() + 1);
  return QStringLiteral("<no %1 in dump: %2>").arg(name, dump.err);
}

TEST(CliHostileFile, FullDiskSaysWhyAndKeepsTheProfile) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  // A disk too small for one more profile, holding Good.Kestrum.
  kestrum::test::SmallDisk small;
  // A failed mount is taken as lack of privilege, so the test is skipped, not failed.
  if (!small.mount("64k"))
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  const QString disk = small.path();
  const QString profile = small.filePath(QStringLiteral("Good.Kestrum"));
  // The template is copied before fill so the profile fits. fill then uses up the rest, leaving no
  // room for a saved copy.
  ASSERT_TRUE(QFile::copy(folder.defaultTemplate(), profile));
  ASSERT_TRUE(small.fill());
  const QString before = fingerprint(profile);

  const auto run = folder.cli({QStringLiteral("set"), profile, QStringLiteral("ProfileName=x")});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QLatin1String("No space left on device"))) << qPrintable(run.err);
  EXPECT_EQ(fingerprint(profile), before);
  // Hidden files are listed too, so a leftover temporary written beside the profile shows up; only
  // the profile and the filler may remain.
  EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral("Good.Kestrum"), QStringLiteral("filler")}))
      << "the temporary file stays behind";
}

// A profile with a 2 GiB tail (sparse, so it takes no disk): saving keeps the
// tail byte for byte while the program may use far less memory than the file.
TEST(CliHostileFile, HugeTailIsCopiedWithFlatMemory) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  const QString profile = folder.file(QStringLiteral("Big.Kestrum"));
  ASSERT_TRUE(copyTemplate(folder.path(), QStringLiteral("Big.Kestrum")));
  // The record is exactly the template's bytes, so its end marks where the tail starts.
  const qint64 recordSize = QFileInfo(profile).size();
  // 2 << 30 is 2 GiB. For example, a 3000-byte template gives a file of 2147486648 bytes.
  const qint64 size = recordSize + (qint64(2) << 30);
  {
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Seeking past the end and writing at just two far-apart offsets leaves a hole, so the file
    // stays sparse. One marker sits 100 bytes past the record and one ends exactly at size.
    ASSERT_TRUE(file.seek(recordSize + 100) && file.write("start of tail") == 13);
    ASSERT_TRUE(file.seek(size - 4) && file.write("END.") == 4);
  }

  ProgramFolderCopy::Limits limits;
  limits.memoryBytes = qint64(1) << 30; // half the tail
  const auto run =
      folder.cli({QStringLiteral("set"), profile, QStringLiteral("ProfileName=renamed")}, limits);

  ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
  // Read back through dump, so this test needs no knowledge of the record layout.
  EXPECT_EQ(dumpValue(folder, profile, QStringLiteral("ProfileName")), QStringLiteral("renamed"));
  // The old bytes behind the new record stay where they were.
  QFile file(profile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Together with both markers at their old offsets, an unchanged size requires the saved record
  // to end where the old one did.
  EXPECT_EQ(file.size(), size);
  ASSERT_TRUE(file.seek(recordSize + 100));
  EXPECT_EQ(file.read(13), QByteArray("start of tail"));
  ASSERT_TRUE(file.seek(size - 4));
  EXPECT_EQ(file.read(4), QByteArray("END."));
}

TEST(CliHostileFile, SwitchesAndCharactersAreStoredAsAProfileHoldsThem) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  ASSERT_TRUE(goodProfile(folder.path()));
  const QString profile = folder.file(QStringLiteral("Good.Kestrum"));
  // Too long for one argument: given as an @FILE line.
  const QString manyEmoji = folder.file(QStringLiteral("emoji.txt"));
  // 32768 copies of a four-byte UTF-8 sequence make a 131072-byte value, longer than the test puts
  // in a single argument.
  ASSERT_TRUE(
      writeText(manyEmoji, "OtherCommands=" + QByteArray("\xF0\x9F\x98\x80").repeated(32768)));

  // One set call mixes a numeric switch, an upper-case word, a multi-byte character inside an
  // argument and the @FILE line, so all of them go through a single save.
  const auto set = folder.cli({QStringLiteral("set"), profile, QStringLiteral("DebugOn=1"),
                               QStringLiteral("WarningsOn=FALSE"),
                               QString::fromUtf8("HostName=a\xF0\x9F\x98\x80"
                                                 "b"),
                               QLatin1Char('@') + manyEmoji});

  ASSERT_EQ(set.exitCode, 0) << qPrintable(set.err);
  // 1 and FALSE both come back in the True/False spelling that dump prints, while 2 and yes are
  // refused with exit 2 in the table above.
  EXPECT_EQ(dumpValue(folder, profile, QStringLiteral("DebugOn")), QStringLiteral("True"));
  EXPECT_EQ(dumpValue(folder, profile, QStringLiteral("WarningsOn")), QStringLiteral("False"));
  // Each character a profile cannot hold becomes one ?, so a, the four-byte character and b read
  // back as a?b, and the 32768 copies as 32768 question marks.
  EXPECT_EQ(dumpValue(folder, profile, QStringLiteral("HostName")), QStringLiteral("a?b"));
  EXPECT_EQ(dumpValue(folder, profile, QStringLiteral("OtherCommands")),
            QString(32768, QLatin1Char('?')));
}

TEST(CliHostileFile, NewWritesAPrivateProfileFromATemplate) {
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  // Extra arguments and the template they must select. No --template means Default, and the
  // template name works with or without the .Kestrum suffix.
  struct {
    QStringList extra;
    const char *templateFile;
  } cases[] = {{{}, "Default.Kestrum"},
               {{"--template", "PlainText"}, "PlainText.Kestrum"},
               {{"--template", "PlainText.Kestrum"}, "PlainText.Kestrum"}};
  int n = 0;
  for (const auto &c : cases) {
    // n numbers the files New0 to New2, so new never meets an existing file.
    const QString profile = folder.file(QStringLiteral("New%1.Kestrum").arg(n++));
    const auto made = folder.cli(QStringList{QStringLiteral("new"), profile} + c.extra);
    ASSERT_EQ(made.exitCode, 0) << qPrintable(made.err);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(profile).constData(), &st), 0);
    // Only owner read and write may be set, whatever the test's umask.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "it may hold the FTP password";
    const QString templatePath =
        folder.file(QStringLiteral("Template/") + QLatin1String(c.templateFile));
    // Comparing dumps checks values rather than bytes, so a different byte layout in the new file
    // does not fail the case.
    EXPECT_EQ(folder.cli({QStringLiteral("dump"), profile}).out,
              folder.cli({QStringLiteral("dump"), templatePath}).out)
        << c.templateFile;
  }
}

// Root saving another user's profile gives it back to that user.
TEST(CliHostileFile, SavingKeepsOwnerGroupAndMode) {
  if (!isRoot())
    GTEST_SKIP() << "changing owners needs root";
  ProgramFolderCopy folder;
  ASSERT_TRUE(folder.ok());
  ASSERT_TRUE(goodProfile(folder.path()));
  const QByteArray profile = QFile::encodeName(folder.file(QStringLiteral("Good.Kestrum")));
  // Gives the file to another uid and gid, so a save that recreated it as root would show root as
  // owner.
  ASSERT_EQ(::chown(profile.constData(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(profile.constData(), 0640), 0);

  const auto run = folder.cli(
      {QStringLiteral("set"), QString::fromLocal8Bit(profile), QStringLiteral("ProfileName=x")});

  ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
  struct stat st {};
  ASSERT_EQ(::stat(profile.constData(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  // The mask 07777 includes the setuid, setgid and sticky bits, so those must stay clear too.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

} // namespace
