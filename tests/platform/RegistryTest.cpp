/*
 * Tests a registry store kept as folders and files under the folder named by KESTRUM_REGISTRY.
 * Values are written with regSetValue and read back as text with GetKeyValue. Further tests cover
 * key and value names matched without regard to case, odd key names, deletion of whole trees,
 * damaged or oversized values files, and how the folder is chosen. Each fixture test sets the
 * variable to its own temporary folder in SetUp and unsets it in TearDown, so no stored key passes
 * from one test to the next. The store keeps one folder per root, such as HKEY_LOCAL_MACHINE, and
 * a .values file in each key's folder; some tests edit that file directly.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrum;

namespace {

// Every test gets a registry of its own.
class RegistryTest : public ::testing::Test {
protected:
  // The variable must be set before any registry call, since registryFolder follows it; an invalid
  // temporary folder ends the test before the variable is set.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("KESTRUM_REGISTRY", dir_.path().toUtf8());
  }
  // Unsetting leaves tests without the fixture, such as RegistryFolder's, to start with no
  // variable set.
  void TearDown() override { qunsetenv("KESTRUM_REGISTRY"); }
  QTemporaryDir dir_;
};

// A fixed key path used by the read tests; each backslash separates one subkey from the next.
const QString kKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");

// Builds a value of any type from raw bytes, to store data the typed helpers would not produce,
// such as a string with two trailing NULs or a binary value.
RegValue raw(uint32_t type, const QByteArray &bytes) {
  RegValue value;
  value.type = type;
  value.data = bytes;
  return value;
}

} // namespace

// Every case writes PATH again over the last one, then reads it into a string that starts as
// "old", so a case that leaves the string alone shows up as "old".
TEST_F(RegistryTest, GetKeyValueReadsTextAndNumbers) {
  struct Case {
    const char *what;
    RegValue stored;
    bool answer;
    QString expected;
  };
  // One trailing NUL is dropped, so "ab\0\0" reads as "ab\0". Bytes are decoded as Windows-1252,
  // so 0xE9 becomes é. DWORDs read as signed decimals, -5 included. A binary value answers true
  // but leaves "old". 1024 bytes is the longest string accepted; 1025 answers false and empties
  // the string.
  const Case cases[] = {
      {"text with its NUL", RegValue::string(QStringLiteral("C:\\MSINFO32.EXE")), true,
       QStringLiteral("C:\\MSINFO32.EXE")},
      {"text without NUL", RegValue::string(QStringLiteral("abc"), false), true,
       QStringLiteral("abc")},
      {"only one NUL is dropped", raw(RegType::String, QByteArray("ab\0\0", 4)), true,
       QString::fromLatin1("ab\0", 3)},
      {"Windows-1252 bytes", raw(RegType::String, QByteArray("caf\xe9", 4)), true,
       QStringLiteral("caf\u00e9")},
      {"number 261", RegValue::dword(261), true, QStringLiteral("261")},
      {"number 256 (its last byte is zero)", RegValue::dword(256), true, QStringLiteral("256")},
      {"negative number", RegValue::dword(-5), true, QStringLiteral("-5")},
      {"binary keeps the old text", raw(RegType::Binary, "xyz"), true, QStringLiteral("old")},
      {"1024 bytes fit", raw(RegType::String, QByteArray(1024, 'a')), true, QString(1024, 'a')},
      {"1025 bytes do not", raw(RegType::String, QByteArray(1025, 'a')), false, QString()},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(regSetValue(RegistryRoot::LocalMachine, kKey, QStringLiteral("PATH"), c.stored),
              RegError::Success);
    QString value = QStringLiteral("old");
    EXPECT_EQ(GetKeyValue(RegistryRoot::LocalMachine, kKey, QStringLiteral("PATH"), value),
              c.answer)
        << c.what;
    EXPECT_EQ(value, c.expected) << c.what;
  }
}

// Only the first two reads check that a failed read empties the value; the third checks just the
// answer, for the same key path under another root.
TEST_F(RegistryTest, GetKeyValueFailsCleanly) {
  QString value = QStringLiteral("old");
  EXPECT_FALSE(GetKeyValue(RegistryRoot::LocalMachine, kKey, QStringLiteral("PATH"), value));
  EXPECT_TRUE(value.isEmpty()) << "a missing key empties the value";

  regSetValue(RegistryRoot::LocalMachine, kKey, QStringLiteral("Other"), RegValue::dword(1));
  value = QStringLiteral("old");
  EXPECT_FALSE(GetKeyValue(RegistryRoot::LocalMachine, kKey, QStringLiteral("PATH"), value));
  EXPECT_TRUE(value.isEmpty()) << "a missing value empties the value";

  value = QStringLiteral("old");
  EXPECT_FALSE(GetKeyValue(RegistryRoot::CurrentUser, kKey, QStringLiteral("Other"), value))
      << "roots are separate";
}

// The two writes spell the key differently and the reads use a third spelling; an empty value name
// reads the key's default value.
TEST_F(RegistryTest, NamesMatchWithoutRegardToCase) {
  regSetValue(RegistryRoot::ClassesRoot, QStringLiteral("CLSID\\{ABC}\\InprocServer32"), QString(),
              RegValue::string(QStringLiteral("/lib/x.so")));
  regSetValue(RegistryRoot::ClassesRoot, QStringLiteral("clsid\\{abc}\\inprocserver32"),
              QStringLiteral("ThreadingModel"), RegValue::string(QStringLiteral("Apartment")));
  QString value;
  EXPECT_TRUE(GetKeyValue(RegistryRoot::ClassesRoot, QStringLiteral("Clsid\\{Abc}\\InProcServer32"),
                          QString(), value));
  EXPECT_EQ(value, QStringLiteral("/lib/x.so"));
  EXPECT_TRUE(GetKeyValue(RegistryRoot::ClassesRoot, QStringLiteral("CLSID\\{ABC}\\InprocServer32"),
                          QStringLiteral("threadingmodel"), value));
  EXPECT_EQ(value, QStringLiteral("Apartment"));
  // Exactly one folder under HKEY_CLASSES_ROOT means the lower-case write reused the existing
  // CLSID folder.
  EXPECT_EQ(QDir(dir_.path() + QStringLiteral("/HKEY_CLASSES_ROOT"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .size(),
            1)
      << "the second write found the first key instead of making another";
}

// The name holds "..", a ".values" segment, a slash and a percent escape; it still reads back, no
// .values file appears at the top of the registry folder, and the slash does not make a key "a".
TEST_F(RegistryTest, OddKeyNamesStayInsideTheirKey) {
  // Names that would mean something to a file system are kept as names.
  const QString odd = QStringLiteral("..\\.values\\a/b\\%2F");
  ASSERT_EQ(regSetValue(RegistryRoot::CurrentUser, odd, QStringLiteral("v"), RegValue::dword(7)),
            RegError::Success);
  QString value;
  EXPECT_TRUE(GetKeyValue(RegistryRoot::CurrentUser, odd, QStringLiteral("v"), value));
  EXPECT_EQ(value, QStringLiteral("7"));
  EXPECT_FALSE(QFile::exists(dir_.path() + QStringLiteral("/.values")));
  EXPECT_FALSE(regKeyExists(RegistryRoot::CurrentUser, QStringLiteral("a")));
}

TEST_F(RegistryTest, DeleteTreeRemovesSubkeysAndValues) {
  regSetValue(RegistryRoot::ClassesRoot, QStringLiteral("A\\B\\C"), QStringLiteral("x"),
              RegValue::dword(1));
  regSetValue(RegistryRoot::ClassesRoot, QStringLiteral("A"), QStringLiteral("y"),
              RegValue::dword(2));
  regSetValue(RegistryRoot::ClassesRoot, QStringLiteral("Keep"), QStringLiteral("z"),
              RegValue::dword(3));
  // The lower-case "a" deletes "A" with its subkey B, B's subkey C and A's own value y, while Keep
  // survives.
  EXPECT_EQ(regDeleteTree(RegistryRoot::ClassesRoot, QStringLiteral("a")), RegError::Success);
  EXPECT_FALSE(regKeyExists(RegistryRoot::ClassesRoot, QStringLiteral("A\\B")));
  EXPECT_FALSE(regKeyExists(RegistryRoot::ClassesRoot, QStringLiteral("A")));
  EXPECT_TRUE(regKeyExists(RegistryRoot::ClassesRoot, QStringLiteral("Keep")));
  // A second delete finds nothing; an empty name, the root, is refused with some error other than
  // Success.
  EXPECT_EQ(regDeleteTree(RegistryRoot::ClassesRoot, QStringLiteral("A")), RegError::NotFound);
  EXPECT_NE(regDeleteTree(RegistryRoot::ClassesRoot, QString()), RegError::Success)
      << "the root itself is never removed";
}

TEST_F(RegistryTest, DamagedValuesFileIsReadAsFarAsItGoes) {
  regSetValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("good"),
              RegValue::dword(5));
  QFile file(dir_.path() + QStringLiteral("/HKEY_LOCAL_MACHINE/K/.values"));
  ASSERT_TRUE(file.open(QIODevice::Append));
  // Appended after the good line: a line of plain words, a line with a huge number, a line with
  // bad percent escapes and a line of control bytes.
  file.write("garbage line\n9999999999999 x y\n1 %zz %\n\x01\x02\x03 \n");
  file.close();
  QString value;
  EXPECT_TRUE(
      GetKeyValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("good"), value));
  EXPECT_EQ(value, QStringLiteral("5"));
  // A further write keeps the good value.
  regSetValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("more"),
              RegValue::dword(6));
  EXPECT_TRUE(
      GetKeyValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("good"), value));
  EXPECT_EQ(value, QStringLiteral("5"));
}

// A values file that cannot be read (here: larger than any the store
// writes) is not replaced by the one value being set.
TEST_F(RegistryTest, AValuesFileThatCannotBeReadIsLeftAlone) {
  // The values file is grown to 17 MiB, past the size the store reads. A set and a delete on the
  // same key then both give AccessDenied, with the set's reason holding "too big", and the
  // unchanged size shows the file was not rewritten.
  regSetValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("good"),
              RegValue::dword(5));
  QFile file(dir_.path() + QStringLiteral("/HKEY_LOCAL_MACHINE/K/.values"));
  ASSERT_TRUE(file.resize(qint64(17) << 20)); // sparse: takes no disk
  QString why;
  EXPECT_EQ(regSetValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("more"),
                        RegValue::dword(6), &why),
            RegError::AccessDenied);
  EXPECT_TRUE(why.contains(QLatin1String("too big"))) << qPrintable(why);
  EXPECT_EQ(regDeleteValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("good")),
            RegError::AccessDenied);
  EXPECT_EQ(file.size(), qint64(17) << 20);
}

// Not a fixture test, so it sets and unsets both variables itself: KESTRUM_REGISTRY is used as
// given plus a slash, otherwise KESTRUM_PROGRAM_DIR plus "registry/".
TEST(RegistryFolder, FollowsTheEnvironmentElseTheProgramFolder) {
  qputenv("KESTRUM_REGISTRY", "/some/where");
  EXPECT_EQ(registryFolder(), QStringLiteral("/some/where/"));
  qunsetenv("KESTRUM_REGISTRY");
  qputenv("KESTRUM_PROGRAM_DIR", "/opt/kestrum");
  EXPECT_EQ(registryFolder(), QStringLiteral("/opt/kestrum/registry/"));
  qunsetenv("KESTRUM_PROGRAM_DIR");
}
