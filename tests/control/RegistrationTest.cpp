// Registration round trip against the built library and the real container.

#include "platform/Automation.h"
#include "platform/AutomationServer.h"
#include "platform/Registry.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace kestrum;

namespace {

// The directory string is joined to file names with no separator of its own, so it must end in a
// slash for kLibrary and the host program path to be valid.
const QString kProgramDir = QStringLiteral(KESTRUM_PROGRAM_DIR_BUILT);
const QString kLibrary = kProgramDir + QStringLiteral("libtellurix.so");

// Each test gets a fresh temporary registry directory, exported through KESTRUM_REGISTRY, and its
// own dlopen handle to the built library. Registrations made by one test therefore start from an
// empty directory in the next, and the directory is deleted with the fixture.
class Registration : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(registry_.isValid());
    // The variable is set before dlopen, so it is already in place when the library loads. Child
    // processes started by the tests inherit it too.
    qputenv("KESTRUM_REGISTRY", registry_.path().toUtf8());
    // RTLD_NOW resolves every symbol at load time, so a library with an unresolved symbol fails
    // here with the dlerror text. It does not fail later inside a test call.
    handle_ = dlopen(QFile::encodeName(kLibrary).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  // Only the environment variable needs undoing; QTemporaryDir removes the registry directory when
  // the fixture is destroyed.
  void TearDown() override { qunsetenv("KESTRUM_REGISTRY"); }
  // Looks up an exported symbol and casts it to the function pointer type Fn. A missing export
  // comes back as null, which callers must check before calling.
  template <typename Fn> Fn entry(const char *name) {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }

  QTemporaryDir registry_;
  void *handle_ = nullptr;
};

// Runs tellurix-host with the test's registry; its output lines.
QStringList host(const QStringList &arguments, int *exitCode = nullptr,
                 const QString &workingDirectory = QString()) {
  QProcess process;
  // An empty working directory leaves the child in the test's current directory. Only the
  // relative-path case passes one.
  process.setWorkingDirectory(workingDirectory);
  process.start(kProgramDir + QStringLiteral("tellurix-host"), arguments);
  // After 20 s the failure is recorded, but the output read so far is still returned.
  EXPECT_TRUE(process.waitForFinished(20000));
  if (exitCode)
    *exitCode = process.exitCode();
  // Empty parts are dropped, so the trailing newline after the last answer adds no element to the
  // list.
  return QString::fromUtf8(process.readAllStandardOutput())
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(Registration, RegisterCreateUnregister) {
  auto registerServer = entry<DllRegisterServerFn>("DllRegisterServer");
  auto unregisterServer = entry<DllUnregisterServerFn>("DllUnregisterServer");
  auto canUnload = entry<DllCanUnloadNowFn>("DllCanUnloadNow");
  auto getClassObject = entry<DllGetClassObjectFn>("DllGetClassObject");
  // Checked once here because calling a null entry point below would crash the whole test binary
  // instead of failing one test.
  ASSERT_TRUE(registerServer && unregisterServer && canUnload && getClassObject);

  ASSERT_EQ(registerServer(), ServerResult::Ok);
  QString value;
  // An empty value name reads the key's default value into value.
  EXPECT_TRUE(GetKeyValue(RegistryRoot::ClassesRoot,
                          QStringLiteral("BrannockTellurix.Tellurix\\CLSID"), QString(), value));
  EXPECT_EQ(value, QStringLiteral("{8F07F85D-6532-11D2-BEBB-900962C10000}"));
  EXPECT_TRUE(GetKeyValue(RegistryRoot::ClassesRoot,
                          QStringLiteral("TypeLib\\{8F07F84F-6532-11D2-BEBB-900962C10000}\\7.2"),
                          QString(), value));
  EXPECT_EQ(value, QStringLiteral("Brannock Tellurix ActiveX Control"));
  EXPECT_TRUE(
      regKeyExists(RegistryRoot::ClassesRoot,
                   QStringLiteral("CLSID\\{8F07F85D-6532-11D2-BEBB-900962C10000}\\Control")));

  QString why;
  std::unique_ptr<Control> control =
      CreateControl(QStringLiteral("BrannockTellurix.Tellurix"), &why);
  ASSERT_NE(control, nullptr) << why.toStdString();
  // While the control created above is alive, DllCanUnloadNow must refuse. After control.reset()
  // destroys it, the same call must report Ok.
  EXPECT_EQ(canUnload(), ServerResult::False) << "an instance lives";
  int32_t dispid = 0;
  ASSERT_EQ(control->GetIDsOfNames(QStringLiteral("TempGetPath"), dispid), 0);
  EXPECT_EQ(dispid, 0x68030041);
  std::vector<Variant> args;
  Variant path;
  control->InitProperties();
  ASSERT_EQ(control->Invoke(dispid, InvokeKind::PropertyGet, args, &path), 0);
  EXPECT_TRUE(path.toString().endsWith(QLatin1Char('/')));
  control.reset();
  EXPECT_EQ(canUnload(), ServerResult::Ok);

  // Only the control's class is served.
  void *object = nullptr;
  // Any class id other than the control's must be refused, and the out pointer must stay null.
  const Guid other{1, 2, 3, {}};
  EXPECT_EQ(getClassObject(&other, &IID_ClassFactory, &object), ServerResult::ClassNotAvailable);
  EXPECT_EQ(object, nullptr);

  ASSERT_EQ(unregisterServer(), ServerResult::Ok);
  EXPECT_FALSE(
      regKeyExists(RegistryRoot::ClassesRoot, QStringLiteral("BrannockTellurix.Tellurix")));
  EXPECT_FALSE(regKeyExists(RegistryRoot::ClassesRoot,
                            QStringLiteral("CLSID\\{8F07F85D-6532-11D2-BEBB-900962C10000}")));
  // Cleared so the non-empty check below proves that this failed CreateControl set a reason.
  why.clear();
  EXPECT_EQ(CreateControl(QStringLiteral("BrannockTellurix.Tellurix"), &why), nullptr);
  EXPECT_FALSE(why.isEmpty());
  // Unregistering when the keys are already gone must still report Ok.
  EXPECT_EQ(unregisterServer(), ServerResult::Ok) << "unregistering twice is harmless";
}

// Writes only the ProgID and InprocServer32 keys by hand, pointing at a library file that does not
// exist. CreateControl must then return null with a reason that names the missing file.
TEST_F(Registration, MissingLibraryFailsCleanly) {
  regSetValue(RegistryRoot::ClassesRoot, QStringLiteral("BrannockTellurix.Tellurix\\CLSID"),
              QString(),
              RegValue::string(QStringLiteral("{8F07F85D-6532-11D2-BEBB-900962C10000}")));
  regSetValue(RegistryRoot::ClassesRoot,
              QStringLiteral("CLSID\\{8F07F85D-6532-11D2-BEBB-900962C10000}\\InprocServer32"),
              QString(), RegValue::string(registry_.filePath(QStringLiteral("gone.so"))));
  QString why;
  EXPECT_EQ(CreateControl(QStringLiteral("BrannockTellurix.Tellurix"), &why), nullptr);
  EXPECT_TRUE(why.contains(QStringLiteral("gone.so"))) << why.toStdString();
}

// Runs tellurix-host once per case, each as a separate process sharing the fixture's registry. The
// cases depend on their order. The first case registers the library and the last unregisters it.
// The form.bag saved by one case is read with --bag by the next.
TEST_F(Registration, ContainerAnswersEveryCommand) {
  struct Case {
    QStringList arguments;
    QStringList expected;
  };
  const QString bag = registry_.filePath(QStringLiteral("form.bag"));
  const Case cases[] = {
      {{"register", kLibrary}, {"0"}},
      {{"get", "VersionPlatform", "dispid", "CheckAppEnd", "dispid", "about", "dispid", "Nope"},
       {"2", "1610809457", "-552", "error 438"}},
      {{"let", "MemoryPhysTotal", "1", "let", "FileIconLarge", ""}, {"error 382", "error 382"}},
      {{"--design-mode", "let", "MemoryPhysTotal", "1", "let", "FileIconLarge", ""},
       {"error 387", "error 383"}},
      {{"call", "FuncBinToStr", "1073741824", "call", "FuncBinToStr", "5", "call", "FuncHiWord",
        "x"},
       {"error 6", "101", "error 13"}},
      {{"call", "DriveExists", "c:/"}, {"True", "ARG 1 = C"}},
      {{"call", "CheckAppEnd", "/never/started", "50", "wait", "400"},
       {"0", "event CheckedAppEnd", "waited"}},
      {{"call", "CheckAppEnd", "/never/started", "wait", "200"}, {"0", "waited"}},
      {{"let", "TaskBarToolTip", "hello", "let", "DriveCurrent", "c", "save", bag},
       {"ok", "ok", "ok"}},
      {{"--bag", bag, "get", "TaskBarToolTip", "get", "FileIconBackColor", "get", "TasksIs32Bit"},
       {"hello", "-2147483633", "False"}},
      // Options anywhere and as --opt=value; "-1" is a value; "--" ends the options.
      {{"get", "TaskBarToolTip", "--bag=" + bag}, {"hello"}},
      {{"let", "MemoryPhysTotal", "1", "--design-mode", "let", "FileIconLarge", ""},
       {"error 387", "error 383"}},
      {{"let", "TaskBarToolTip", "-1", "get", "TaskBarToolTip"}, {"ok", "-1"}},
      {{"--", "let", "TaskBarToolTip", "--design-mode", "get", "TaskBarToolTip"},
       {"ok", "--design-mode"}},
      {{"unregister", kLibrary}, {"0"}},
  };
  // The output lines and the expected lines are each joined with '|', so a failure shows the whole
  // sequence. Every case must exit 0, including those whose answers are error lines.
  for (const Case &c : cases) {
    int exitCode = -1;
    EXPECT_EQ(host(c.arguments, &exitCode).join(QLatin1Char('|')).toStdString(),
              c.expected.join(QLatin1Char('|')).toStdString())
        << c.arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(exitCode, 0);
  }
  int exitCode = 0;
  // After the last case has unregistered the library, the host prints nothing and exits with 1.
  EXPECT_TRUE(host({"get", "VersionPlatform"}, &exitCode).isEmpty());
  EXPECT_EQ(exitCode, 1) << "the control is no longer registered";

  // A library named relative to the current folder, as regsvr32 takes it.
  EXPECT_EQ(host({"register", "libtellurix.so", "get", "VersionPlatform", "unregister",
                  "./libtellurix.so"},
                 &exitCode, kProgramDir),
            (QStringList{"0", "2", "0"}));
}
