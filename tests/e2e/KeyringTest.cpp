// The download password in a real desktop keyring: gnome-keyring-daemon in
// a private D-Bus session with temporary HOME and XDG folders, started by
// tests/with_test_keyring.sh around this program. The keyring class, a
// fetch by kestrum-cli against a real FTP server with the password only in
// the keyring, and the main window's "Keep the password in the desktop
// keyring" on save and load.

#include "FtpTestServer.h"
#include "ProgramFolderCopy.h"
#include "TestFiles.h"
#include "platform/PasswordInput.h"
#include "profile/ProfileFile.h"
#include "runs/PasswordKeyring.h"
#include "shell/ControlValues.h"
#include "shell/ShellFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrum;
using namespace kestrum::test;

namespace {

// Why the keyring tests cannot run here; empty when a private keyring
// runs. Never the user's own keyring: without the script, they skip.
QString testKeyringMissing() {
  if (qEnvironmentVariableIsSet("KESTRUM_TEST_KEYRING_MISSING"))
    return qEnvironmentVariable("KESTRUM_TEST_KEYRING_MISSING");
  if (qEnvironmentVariable("KESTRUM_IN_TEST_KEYRING") != QLatin1String("1"))
    return QStringLiteral("not run through tests/with_test_keyring.sh, which gives a private "
                          "keyring");
  return {};
}

#define SKIP_WITHOUT_TEST_KEYRING()                                                                \
  if (const QString why = testKeyringMissing(); !why.isEmpty())                                    \
  GTEST_SKIP() << why.toStdString()

// An entry is found only under the whole account it was stored under, a
// second store replaces it, and forget removes it.
TEST(Keyring, EntriesAreFoundOnlyUnderTheirWholeAccount) {
  SKIP_WITHOUT_TEST_KEYRING();
  SecretServiceKeyring keyring;
  ASSERT_EQ(keyring.Unavailable(), QString());
  const KeyringAccount stored{QStringLiteral("logs.example.org"), 2121, QStringLiteral("webmaster"),
                              QStringLiteral("ftp")};
  const QString password = QStringLiteral("pässwörd with spaces & \"quotes\"");
  ASSERT_TRUE(keyring.Store(stored, password).ok());

  const struct {
    const char *what;
    KeyringAccount account;
    bool found;
  } cases[] = {
      {"the same account", stored, true},
      {"another port", {stored.server, 21, stored.user, stored.protocol}, false},
      {"another user",
       {stored.server, stored.port, QStringLiteral("root"), stored.protocol},
       false},
      {"another protocol",
       {stored.server, stored.port, stored.user, QStringLiteral("sftp")},
       false},
      {"another server",
       {QStringLiteral("example.org"), stored.port, stored.user, stored.protocol},
       false},
  };
  for (const auto &c : cases) {
    const KeyringLookup found = keyring.Find(c.account);
    EXPECT_EQ(found.error, QString()) << c.what;
    EXPECT_EQ(found.found, c.found) << c.what;
    EXPECT_EQ(found.password, c.found ? password : QString()) << c.what;
  }

  ASSERT_TRUE(keyring.Store(stored, QStringLiteral("second")).ok());
  EXPECT_EQ(keyring.Find(stored).password, QStringLiteral("second"));
  ASSERT_TRUE(keyring.Forget(stored).ok());
  EXPECT_FALSE(keyring.Find(stored).found);
  EXPECT_TRUE(keyring.Forget(stored).ok()) << "forgetting what is not there succeeds";
}

// A fetch takes the keyring's password only where the profile has none;
// the account comes from the server field's prefix and the port text.
TEST(Keyring, AFetchWithAnEmptyProfilePasswordTakesTheKeyrings) {
  SKIP_WITHOUT_TEST_KEYRING();
  SecretServiceKeyring keyring;
  const KeyringAccount sftp{QStringLiteral("logs.example.org"), 22, QStringLiteral("webmaster"),
                            QStringLiteral("sftp")};
  ASSERT_TRUE(keyring.Store(sftp, QStringLiteral("from-keyring")).ok());

  const struct {
    const char *what;
    QString server, port, user, password;
    QString expected;
  } cases[] = {
      {"empty password, same account", "sftp://Logs.Example.org/", "", "webmaster", "",
       "from-keyring"},
      {"port 21 means 22 for SFTP", "sftp://logs.example.org", "21", "webmaster", "",
       "from-keyring"},
      {"the profile's own password wins", "sftp://logs.example.org", "", "webmaster", "own", "own"},
      {"another user: still empty (key login)", "sftp://logs.example.org", "", "root", "", ""},
      {"another protocol", "ftp://logs.example.org", "22", "webmaster", "", ""},
      {"no server", "", "", "webmaster", "", ""},
  };
  for (const auto &c : cases) {
    ProfileSettings settings;
    settings.FtpServer = c.server;
    settings.FtpPort = c.port;
    settings.FtpUser = c.user;
    settings.FtpPassword = c.password;
    EXPECT_EQ(WithKeyringPassword(settings, keyring).FtpPassword, c.expected) << c.what;
  }
  ASSERT_TRUE(keyring.Forget(sftp).ok());
}

QString fetchProfile(const ProgramFolderCopy &program, const FtpTestServer &server) {
  const QString profile = program.file("Keyring Fetch.Kestrum");
  program.cli({"new", profile});
  // A wrong password in the profile, which store must remove.
  program.cli({"set", profile, "FtpEnabled=True", "FtpServer=127.0.0.1",
               "FtpPort=" + QString::number(server.port()), "FtpUser=webmaster",
               "FtpPassword=stale-one", "FtpRemoteDir=/logs/", "FtpRemoteFiles=*.log",
               "ProfileDir=fetched/", "FtpTimeout=10"});
  QDir(program.path()).mkdir("fetched");
  return profile;
}

// kestrum-cli keyring store takes the password from standard input and
// empties the profile's; fetch then logs in with the keyring's password;
// after forget the server refuses the login. The password is never shown.
TEST(Keyring, CliStoreFetchAndForget) {
  SKIP_WITHOUT_TEST_KEYRING();
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  FtpTestServer server({"--user", "webmaster", "--password", "right-one"});
  ASSERT_TRUE(server.started());
  server.put("access.log", sampleBytes(60000, 5));
  const QString profile = fetchProfile(program, server);

  const auto stored = program.cliWithInput({"keyring", profile, "store"}, "right-one\n");
  EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
  EXPECT_TRUE(stored.out.contains(
      QStringLiteral("webmaster@127.0.0.1:%1 (ftp) is in the keyring").arg(server.port())))
      << stored.out.toStdString();
  const QByteArray file = readAll(profile);
  EXPECT_FALSE(file.contains("stale-one"));
  EXPECT_FALSE(file.contains("right-one"));

  const auto fetched = program.cli({"fetch", profile}, {30000, 0});
  EXPECT_EQ(fetched.exitCode, 0) << fetched.out.toStdString();
  EXPECT_EQ(readAll(program.file("fetched/access.log")), sampleBytes(60000, 5));

  const auto forgotten = program.cli({"keyring", profile, "forget"});
  EXPECT_EQ(forgotten.exitCode, 0) << forgotten.err.toStdString();
  const auto refused = program.cli({"fetch", profile}, {30000, 0});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.out.contains("\nerror: 530 - ")) << refused.out.toStdString();

  for (const auto *run : {&stored, &fetched, &forgotten, &refused})
    EXPECT_FALSE(run->out.contains("right-one") || run->err.contains("right-one"));
}

// kestrum-cli run fetches with the keyring's password before the analyser
// reads the fetched log; without the entry the run fails on the download.
TEST(Keyring, CliRunFetchesWithTheKeyringsPassword) {
  SKIP_WITHOUT_TEST_KEYRING();
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  FtpTestServer server({"--user", "webmaster", "--password", "right-one"});
  ASSERT_TRUE(server.started());
  server.put("access.log", readAll(program.file("SampleAccess.log")));
  const QString profile = fetchProfile(program, server);
  program.cli({"set", profile, "LogFile=fetched/access.log"});
  ASSERT_EQ(program.cliWithInput({"keyring", profile, "store"}, "right-one\n").exitCode, 0);

  const auto run = program.cli({"run", profile});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(" successful requests\n")) << run.out.toStdString();
  EXPECT_EQ(readAll(program.file("fetched/access.log")), readAll(program.file("SampleAccess.log")));

  ASSERT_EQ(program.cli({"keyring", profile, "forget"}).exitCode, 0);
  const auto refused = program.cli({"run", profile});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("the download of the log files failed"))
      << refused.err.toStdString();
  for (const auto *each : {&run, &refused})
    EXPECT_FALSE(each->out.contains("right-one") || each->err.contains("right-one"));
}

// What a terminal showed while kestrum-cli ran on it with typed as the
// keys pressed once the prompt appeared, and the exit code (-1: it did not
// end within 20 s and was killed).
struct TerminalRun {
  QByteArray screen;
  int exitCode = -1;
  int signal = 0;           // the signal that ended it
  bool echoesAfter = false; // the terminal echoes typed keys after it ended
};

TerminalRun runOnTerminal(const ProgramFolderCopy &program, const QStringList &args,
                          const QByteArray &typed) {
  const QByteArray cli = (ProgramFolderCopy::builtProgramDir() + "kestrum-cli").toLocal8Bit();
  std::vector<QByteArray> argBytes{cli};
  for (const QString &arg : args)
    argBytes.push_back(arg.toLocal8Bit());
  std::vector<char *> argv;
  for (QByteArray &arg : argBytes)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const QByteArray folder = program.path().toLocal8Bit();
  const QByteArray programDir = (program.path() + "/").toLocal8Bit();
  const QByteArray registry = (ProgramFolderCopy::builtProgramDir() + "registry").toLocal8Bit();

  TerminalRun run;
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0)
    return run;
  if (child == 0) {
    ::setenv("KESTRUM_PROGRAM_DIR", programDir.constData(), 1);
    ::setenv("KESTRUM_REGISTRY", registry.constData(), 1);
    if (::chdir(folder.constData()) == 0)
      ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  bool typedYet = false;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 20000) {
    pollfd wait{terminal, POLLIN, 0};
    if (::poll(&wait, 1, 200) > 0) {
      char bytes[512];
      const ssize_t n = ::read(terminal, bytes, sizeof bytes);
      if (n <= 0)
        break; // the program has ended and closed the terminal
      run.screen.append(bytes, n);
    }
    if (!typedYet && run.screen.contains("Password for ")) {
      typedYet = ::write(terminal, typed.constData(), size_t(typed.size())) == typed.size();
    }
  }
  // The terminal closes as the program ends; it is reaped within 5 s or
  // killed.
  int status = 0;
  QElapsedTimer reaping;
  reaping.start();
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (reaping.elapsed() > 5000) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      status = -1;
      break;
    }
    ::usleep(10000);
  }
  if (status == -1)
    ; // killed here: neither exit code nor signal of its own
  else if (WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.signal = WTERMSIG(status);
  // On Linux the terminal's settings are read through its master side.
  termios settings{};
  run.echoesAfter = ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO);
  ::close(terminal);
  return run;
}

// On a terminal, store asks for the password and the typed characters are
// not shown; the terminal echoes again afterwards, also after Ctrl+C.
TEST(Keyring, CliStoreOnATerminalDoesNotEchoThePassword) {
  SKIP_WITHOUT_TEST_KEYRING();
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  const QString profile = program.file("Terminal.Kestrum");
  program.cli({"new", profile});
  program.cli({"set", profile, "FtpServer=sftp://logs.example.org", "FtpUser=typist"});

  const TerminalRun run = runOnTerminal(program, {"keyring", profile, "store"}, "typed-secret\r");
  EXPECT_EQ(run.exitCode, 0) << run.screen.toStdString();
  EXPECT_TRUE(run.screen.contains("Password for typist@logs.example.org:22 (sftp): "))
      << run.screen.toStdString();
  EXPECT_FALSE(run.screen.contains("typed-secret")) << run.screen.toStdString();
  EXPECT_TRUE(run.echoesAfter);
  SecretServiceKeyring keyring;
  const KeyringAccount account{"logs.example.org", 22, "typist", "sftp"};
  EXPECT_EQ(keyring.Find(account).password, QStringLiteral("typed-secret"));
  ASSERT_TRUE(keyring.Forget(account).ok());

  const TerminalRun stopped = runOnTerminal(program, {"keyring", profile, "store"}, "half\x03");
  EXPECT_EQ(stopped.signal, SIGINT) << stopped.screen.toStdString();
  EXPECT_TRUE(stopped.echoesAfter);
  EXPECT_FALSE(keyring.Find(account).found);
}

// What keyring refuses, with the exit codes of the other commands: 2 for a
// wrong command line, 1 for a profile or input it cannot use; the profile
// is left as it was.
TEST(Keyring, CliRefusesBadUsageAndInput) {
  SKIP_WITHOUT_TEST_KEYRING();
  ProgramFolderCopy program;
  ASSERT_TRUE(program.ok());
  const QString profile = program.file("Site.Kestrum");
  program.cli({"new", profile});
  program.cli({"set", profile, "FtpServer=ftp://127.0.0.1", "FtpUser=webmaster"});
  const QString noServer = program.file("No Server.Kestrum");
  program.cli({"new", noServer});
  const QString badPort = program.file("Bad Port.Kestrum");
  program.cli({"new", badPort});
  program.cli({"set", badPort, "FtpServer=ftp://127.0.0.1", "FtpPort=99999"});
  const QByteArray before = readAll(profile);

  const struct {
    QStringList args;
    QByteArray input;
    int exitCode;
    const char *says;
  } cases[] = {
      {{"keyring", profile}, "", 2, "ACTION"},
      {{"keyring", profile, "delete"}, "", 2, "unknown keyring action \"delete\""},
      {{"keyring", profile, "store", "pw"}, "", 2, ""},
      {{"keyring", profile, "store"}, "", 1, "no password was given"},
      {{"keyring", profile, "store"}, "\n", 1, "no password was given"},
      {{"keyring", profile, "store"}, "a\tb\n", 1, "control character"},
      {{"keyring", profile, "store"}, QByteArray(kMaxPasswordBytes + 1, 'x'), 1, "longer than"},
      {{"keyring", noServer, "store"}, "pw\n", 1, "names no download server"},
      {{"keyring", badPort, "forget"}, "", 1, "names no download server"},
      {{"keyring", program.file("Missing.Kestrum"), "forget"}, "", 1, "no such profile file"},
  };
  for (const auto &c : cases) {
    const auto run = program.cliWithInput(c.args, c.input);
    const std::string line = c.args.join(' ').toStdString();
    EXPECT_FALSE(run.crashed) << line;
    EXPECT_EQ(run.exitCode, c.exitCode) << line << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << line << "\n" << run.err.toStdString();
  }
  EXPECT_EQ(readAll(profile), before);
  EXPECT_FALSE(SecretServiceKeyring().Find({"127.0.0.1", 21, "webmaster", "ftp"}).found);
}

// The main window: ticking the box and saving stores the password in the
// keyring and leaves the file's empty; loading shows both again; a new
// password and the box turned off are changes that saving carries out.
class KeyringWindow : public kestrum::testing::ShellFixture {
protected:
  void SetUp() override {
    SKIP_WITHOUT_TEST_KEYRING();
    ShellFixture::SetUp();
  }

  static QCheckBox *keepBox(const MForm &w) {
    return w.control(PageControls::KeepPasswordInKeyring);
  }
  static QString password(const MForm &w) {
    return controlText(w.fieldControl<Field::FtpPassword>());
  }
  static void setPassword(MForm &w, const QString &text) {
    setControlText(w.fieldControl<Field::FtpPassword>(), text);
  }

  QString filePassword() const {
    Profile read;
    return ReadProfileFile(profilePath, read).ok() ? read.Settings.FtpPassword
                                                   : QStringLiteral("<unreadable>");
  }
  std::unique_ptr<MForm> reopen() {
    auto w = std::make_unique<MForm>(MFormServices{.messages = &messages,
                                                   .fileDialogs = &dialogs,
                                                   .desktop = &desktop,
                                                   .hostTellurix = false,
                                                   .windows = &windows});
    EXPECT_TRUE(w->OpenData().ok());
    return w;
  }

  QString profilePath;
  const KeyringAccount account{QStringLiteral("logs.example.org"), 2121,
                               QStringLiteral("webmaster"), QStringLiteral("ftps")};
  SecretServiceKeyring keyring;
};

TEST_F(KeyringWindow, SavingWithTheBoxTickedKeepsThePasswordOutOfTheFile) {
  profilePath = path(QStringLiteral("Site.Kestrum"));
  globals().CurrentProfilePath = profilePath;
  EXPECT_TRUE(keepBox(*window)->isEnabled());
  setControlText(window->fieldControl<Field::FtpServer>(),
                 QStringLiteral("ftps://logs.example.org"));
  setControlText(window->fieldControl<Field::FtpPort>(), QStringLiteral("2121"));
  setControlText(window->fieldControl<Field::FtpUser>(), QStringLiteral("webmaster"));
  setPassword(*window, QStringLiteral("s3cret-pw"));
  keepBox(*window)->setChecked(true);
  ASSERT_TRUE(window->SaveData().ok());
  EXPECT_FALSE(readAll(profilePath).contains("s3cret-pw"));
  EXPECT_EQ(filePassword(), QString());
  EXPECT_EQ(keyring.Find(account).password, QStringLiteral("s3cret-pw"));
  EXPECT_FALSE(window->document().CheckForChange());

  auto loaded = reopen();
  EXPECT_TRUE(keepBox(*loaded)->isChecked());
  EXPECT_EQ(password(*loaded), QStringLiteral("s3cret-pw"));
  EXPECT_FALSE(loaded->document().CheckForChange());

  // A new password is a change, saved into the keyring.
  setPassword(*loaded, QStringLiteral("n3w-pw"));
  EXPECT_TRUE(loaded->document().CheckForChange());
  ASSERT_TRUE(loaded->SaveData().ok());
  EXPECT_EQ(filePassword(), QString());
  EXPECT_EQ(keyring.Find(account).password, QStringLiteral("n3w-pw"));

  // Turned off: the password goes back into the file, the entry goes.
  keepBox(*loaded)->setChecked(false);
  EXPECT_TRUE(loaded->document().CheckForChange());
  ASSERT_TRUE(loaded->SaveData().ok());
  EXPECT_EQ(filePassword(), QStringLiteral("n3w-pw"));
  EXPECT_FALSE(keyring.Find(account).found);

  auto plain = reopen();
  EXPECT_FALSE(keepBox(*plain)->isChecked());
  EXPECT_EQ(password(*plain), QStringLiteral("n3w-pw"));
  EXPECT_FALSE(plain->document().CheckForChange());
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

// A password that cannot be kept in the keyring (no server to keep it
// under) is not written into the file either: the save fails, says why, and
// leaves the file as it was.
TEST_F(KeyringWindow, ASaveThatCannotKeepThePasswordFailsAndSaysWhy) {
  profilePath = path(QStringLiteral("Site.Kestrum"));
  globals().CurrentProfilePath = profilePath;
  ASSERT_TRUE(window->SaveData().ok());
  const QByteArray before = readAll(profilePath);

  setPassword(*window, QStringLiteral("nowhere-pw"));
  keepBox(*window)->setChecked(true);
  window->document().mnuFileSave_Click();
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(messages.texts()[0],
            QStringLiteral("Could not save file\n\nthe password cannot be kept in the keyring "
                           "without a server and a port"));
  EXPECT_EQ(readAll(profilePath), before);
  EXPECT_TRUE(window->document().CheckForChange());
}

} // namespace
