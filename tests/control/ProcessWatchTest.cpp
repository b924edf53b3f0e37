/*
 * Tests the control's process watches and its task list through the dispatch interface.
 * CheckAppEnd and CheckAppStart arm an AppWatch with a tag and an interval, and the watch fires
 * CheckedAppEnd or CheckedAppStart once, either on a tick or, for programs this process started,
 * when the program ends. The fixture starts copies of /bin/sleep under unique names, as children
 * or as "strangers" handed to another parent. A Recorder logs each event with its time, and the
 * tests tick the watch by hand at interval 0 or pump the event loop. TearDown kills whatever the
 * tests left running.
 */
#include "control/Tellurix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <iostream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrum;
using namespace kestrum::tellurix;

// Passed to posix_spawn as the child's environment.
extern char **environ;

namespace {

// One QCoreApplication is made on the first call and never deleted, so timers and the event loop
// work in every test. argc and argv are static because the application keeps references to them
// for its whole life.
QCoreApplication &app() {
  static int argc = 1;
  static char name[] = "control_watch_test";
  static char *argv[] = {name, nullptr};
  static QCoreApplication *instance = new QCoreApplication(argc, argv);
  return *instance;
}

// Records the control's events with the time they came.
class Recorder : public EventSink {
public:
  // Times are milliseconds since the recorder was made, i.e. since the fixture was set up.
  explicit Recorder(Control &control) : control_(control) { clock.start(); }
  // onEvent runs inside the control's event call, so a handler can call back into the control, for
  // example to arm the watch again.
  void Invoke(int32_t eventDispid) override {
    events.append(control_.GetEventName(eventDispid));
    times.append(clock.elapsed());
    if (onEvent)
      onEvent();
  }
  // Runs the event loop until count events came or timeoutMs passed.
  void waitFor(int count, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    // Each pump waits at most 20 ms so that the count and the timeout are checked again.
    while (events.size() < count && waited.elapsed() < timeoutMs)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  // Pumps for the whole period whatever arrives, to show that no further event comes.
  void runFor(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  QStringList events;
  QList<qint64> times;
  QElapsedTimer clock;
  std::function<void()> onEvent;

private:
  Control &control_;
};

class ProcessWatch : public ::testing::Test {
protected:
  // The recorder is advised before InitProperties, so no event from the control is missed.
  void SetUp() override {
    app();
    ASSERT_TRUE(folder_.isValid());
    control_ = std::make_unique<Tellurix>();
    recorder_ = std::make_unique<Recorder>(*control_);
    control_->Advise(recorder_.get());
    control_->InitProperties();
  }
  // Children are killed and waited for so that none outlive the test. Strangers are not children
  // of this process, so they are only sent SIGKILL and never waited for.
  void TearDown() override {
    for (QProcess *process : processes_) {
      process->kill();
      process->waitForFinished(2000);
      delete process;
    }
    for (const pid_t pid : strangers_)
      kill(pid, SIGKILL);
  }

  // A copy of sleep under a name of its own in the temporary folder.
  QString program(const QString &name) {
    const QString path = folder_.filePath(name);
    if (!QFile::exists(path)) {
      EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
    }
    return path;
  }
  QProcess *start(const QString &path, const QString &seconds) {
    return start(path, QStringList{seconds});
  }
  QProcess *start(const QString &path, const QStringList &arguments) {
    auto *process = new QProcess;
    processes_.append(process);
    process->start(path, arguments);
    EXPECT_TRUE(process->waitForStarted(5000));
    return process;
  }
  // A child of this process by posix_spawn, which the test reaps itself.
  pid_t spawn(const QString &path, const char *seconds) {
    pid_t pid = 0;
    QByteArray file = QFile::encodeName(path);
    char *argv[] = {file.data(), const_cast<char *>(seconds), nullptr};
    EXPECT_EQ(posix_spawn(&pid, file.constData(), nullptr, nullptr, argv, environ), 0);
    return pid;
  }
  // Starts path with seconds as a process this one did not start: a shell
  // starts it in the background and ends, and the system hands it to another
  // parent. prefix comes in front of the program (to run it as another user).
  pid_t startStranger(const QString &path, const QString &seconds, QStringList prefix = {}) {
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("\"$@\" </dev/null >/dev/null 2>&1 & echo $!"),
                            QStringLiteral("sh")} +
                    prefix + QStringList{path, seconds});
    EXPECT_TRUE(shell.waitForFinished(5000));
    const pid_t pid = pid_t(shell.readAllStandardOutput().trimmed().toInt());
    EXPECT_GT(pid, 0);
    if (pid <= 0)
      return 0;
    strangers_.append(pid);
    // Until it runs the program (the shell's fork comes first).
    QElapsedTimer waited;
    waited.start();
    const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
    // The pid first belongs to the shell's fork. Only once /proc/pid/exe points at the program has
    // it run the program; this is polled every 2 ms for up to 5 s.
    while (QFile::symLinkTarget(exe) != path && waited.elapsed() < 5000)
      usleep(2000);
    EXPECT_EQ(QFile::symLinkTarget(exe), path);
    return pid;
  }
  // The state is the field two characters after the last ")" in /proc/pid/stat, and the last one
  // is used because the name may itself hold parentheses. For "1234 (sleep) S", ")" is at index 11
  // and the state "S" is at 13. A zombie "Z" or a missing entry counts as not running.
  static bool runs(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
      return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
  }
  int call(const char *name, std::vector<Variant> args) {
    Variant result;
    return InvokeByName(*control_, QString::fromLatin1(name), InvokeKind::Method, args, &result);
  }
  // The stem plus this process's pid, e.g. "kw4242", so that concurrent test runs do not match
  // each other's programs.
  QString uniqueName(const char *stem) {
    return QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(QCoreApplication::applicationPid());
  }

  QTemporaryDir folder_;
  std::unique_ptr<Tellurix> control_;
  std::unique_ptr<Recorder> recorder_;
  QList<QProcess *> processes_;
  QList<pid_t> strangers_;
};

} // namespace

// A tag matches on the executable path compared without case, or on its file name against the
// process name cut to 15 bytes. "kestrum-long-program-name" matches "kestrum-long-pr", but the
// whole name never matches. "Überwachungsprogramm" is cut to "überwachungspr": ü takes 2 bytes and
// 13 more make 15. Nine ä make 18 bytes, cut to seven ä plus the first byte of the eighth. A tag
// ending in "/" has no file name and matches nothing.
TEST(WatchMatching, PathWithoutCaseOrFifteenCharacterName) {
  AppWatch watch(AppWatch::Kind::End, [] {});
  struct Case {
    const char *tag, *executable, *name;
    bool matches;
  };
  const Case cases[] = {
      {"/tmp/x/Analog", "/tmp/x/analog", "other", true},    // the path, any case
      {"/tmp/x/Analog", "/usr/bin/analog", "analog", true}, // the name
      {"/tmp/x/Analog", "/usr/bin/analogx", "analogx", false},
      {"/tmp/x/Analog", "/tmp/x/analog2", "analog2", false},
      {"analog", "analog", "analog", true}, // a tag without folder
      {"/opt/kestrum-long-program-name", "/usr/bin/x", "kestrum-long-pr", true},
      {"/opt/kestrum-long-program-name", "/usr/bin/x", "kestrum-long-program-name", false},
      {"/opt/dir/", "/usr/bin/x", "", false}, // no file name
      {"/tmp/Caf\u00e9", "/tmp/CAF\u00c9", "x", true},
      // The system cuts process names at 15 bytes, also inside a character.
      {"/opt/\u00dcberwachungsprogramm", "/usr/bin/x", "\u00fcberwachungspr", true},
      {"/opt/\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4", "/usr/bin/x",
       "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\xc3", true},
      {"/opt/\u00dcberwachungsprogramm", "/usr/bin/x", "\u00fcberwachungspro", false},
  };
  for (const Case &c : cases) {
    // Interval 0, so the timer never ticks while matches is probed directly.
    watch.arm(QString::fromUtf8(c.tag), 0);
    EXPECT_EQ(watch.matches(c.executable, c.name), c.matches) << c.tag << " / " << c.executable;
  }
}

// The tag is given in the opposite case to the path. Two ticks while the program runs report
// nothing. The first tick after it exits reports once and disables the watch, so a further tick
// adds nothing.
TEST_F(ProcessWatch, EndReportedOnTheFirstTickAfterExitAndOnlyOnce) {
  const QString path = program(uniqueName("kw"));
  QProcess *process = start(path, QStringLiteral("30"));
  // Interval 0: the timer never ticks, the test ticks by hand.
  ASSERT_EQ(call("CheckAppEnd", {Variant(path.toLower() == path ? path.toUpper() : path.toLower()),
                                 Variant(int32_t(0))}),
            0)
      << "the path is compared without regard to case";
  control_->endWatch().tick();
  control_->endWatch().tick();
  EXPECT_TRUE(recorder_->events.isEmpty()) << "the program still runs";
  process->kill();
  ASSERT_TRUE(process->waitForFinished(5000));
  control_->endWatch().tick();
  EXPECT_EQ(recorder_->events, QStringList{QStringLiteral("CheckedAppEnd")});
  control_->endWatch().tick();
  EXPECT_EQ(recorder_->events.size(), 1);
  EXPECT_FALSE(control_->endWatch().enabled());
}

// Watched under another folder, so only the name can match. The long name matches through its
// first 15 bytes.
TEST_F(ProcessWatch, ProgramSeenByNameElsewhereAndWithALongName) {
  for (const QString &name : {uniqueName("kn"), uniqueName("kestrum-long-watched-")}) {
    recorder_->events.clear();
    const QString path = program(name);
    QProcess *process = start(path, QStringLiteral("30"));
    // Another folder: only the name can match (its first 15 characters for a long name).
    ASSERT_EQ(
        call("CheckAppEnd", {Variant(QStringLiteral("/elsewhere/") + name), Variant(int32_t(0))}),
        0);
    control_->endWatch().tick();
    EXPECT_TRUE(recorder_->events.isEmpty()) << name.toStdString();
    process->kill();
    ASSERT_TRUE(process->waitForFinished(5000));
    control_->endWatch().tick();
    EXPECT_EQ(recorder_->events.size(), 1) << name.toStdString();
  }
}

// waitid with WNOWAIT waits until the process has exited but leaves it a zombie. The watch must
// count that zombie as ended, and the test then reaps it.
TEST_F(ProcessWatch, EndedProcessNotYetReapedCountsAsEnded) {
  const QString path = program(uniqueName("kz"));
  const pid_t pid = spawn(path, "30");
  ASSERT_GT(pid, 0);
  ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(0))}), 0);
  control_->endWatch().tick();
  EXPECT_TRUE(recorder_->events.isEmpty());
  kill(pid, SIGKILL);
  // Wait until the process has ended without reaping it.
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
  control_->endWatch().tick();
  EXPECT_EQ(recorder_->events.size(), 1);
  waitpid(pid, nullptr, 0);
}

// Interval 50 ms for a program that runs 300 ms. The event must come no earlier than the program's
// end, and a further 250 ms of pumping must bring no second event.
TEST_F(ProcessWatch, TimerReportsTheEndOfARealProgramOnce) {
  const QString path = program(uniqueName("kt"));
  const qint64 startedAt = recorder_->clock.elapsed();
  start(path, QStringLiteral("0.3")); // runs for 300 ms
  ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(50))}), 0);
  recorder_->waitFor(1, 10000);
  ASSERT_EQ(recorder_->events, QStringList{QStringLiteral("CheckedAppEnd")});
  EXPECT_GE(recorder_->times[0] - startedAt, 300) << "not before the program ended";
  recorder_->runFor(250);
  EXPECT_EQ(recorder_->events.size(), 1);
}

// The handler arms a new 80 ms watch on a missing program during the first event. The second event
// comes at least one interval after the first (75 allows for timer slack), and then nothing more.
TEST_F(ProcessWatch, HandlerMayArmTheWatchAgain) {
  const QString missing = folder_.filePath(QStringLiteral("never-started"));
  recorder_->onEvent = [&] {
    if (recorder_->events.size() == 1) {
      EXPECT_EQ(call("CheckAppEnd", {Variant(missing), Variant(int32_t(80))}), 0);
    }
  };
  ASSERT_EQ(call("CheckAppEnd", {Variant(missing), Variant(int32_t(20))}), 0);
  recorder_->waitFor(2, 10000);
  ASSERT_EQ(recorder_->events.size(), 2);
  EXPECT_GE(recorder_->times[1] - recorder_->times[0], 75) << "one interval after re-arming";
  recorder_->runFor(200);
  EXPECT_EQ(recorder_->events.size(), 2);
}

// The second CheckAppEnd replaces the first watch, including its interval and its tag, which is
// kept in upper case. The running program, not the missing one, is now watched, so nothing is
// reported.
TEST_F(ProcessWatch, ArmingAgainReplacesTheWatch) {
  const QString path = program(uniqueName("kr"));
  start(path, QStringLiteral("30"));
  ASSERT_EQ(call("CheckAppEnd",
                 {Variant(folder_.filePath(QStringLiteral("gone"))), Variant(int32_t(5000))}),
            0);
  ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(20))}), 0);
  EXPECT_EQ(control_->endWatch().interval(), 20);
  EXPECT_EQ(control_->endWatch().tag(), path.toUpper());
  recorder_->runFor(200);
  EXPECT_TRUE(recorder_->events.isEmpty()) << "the running program is watched now";
}

// With interval 0 neither watch ticks, and both stay armed. CheckAppStart is also accepted with
// its interval argument left out.
TEST_F(ProcessWatch, IntervalZeroNeverTicks) {
  const QString missing = folder_.filePath(QStringLiteral("never-started"));
  ASSERT_EQ(call("CheckAppEnd", {Variant(missing), Variant(int32_t(0))}), 0);
  ASSERT_EQ(call("CheckAppStart", {Variant(QStringLiteral("/sbin/whatever"))}),
            0); // CheckTime omitted
  recorder_->runFor(300);
  EXPECT_TRUE(recorder_->events.isEmpty());
  EXPECT_TRUE(control_->endWatch().enabled());
  EXPECT_TRUE(control_->startWatch().enabled());
}

// Nothing is reported while the program is not running. It is reported once after it starts, and
// not again while it keeps running.
TEST_F(ProcessWatch, StartReportedOnceWhenTheProgramRuns) {
  const QString path = program(uniqueName("ks"));
  ASSERT_EQ(call("CheckAppStart", {Variant(path), Variant(int32_t(30))}), 0);
  recorder_->runFor(120);
  EXPECT_TRUE(recorder_->events.isEmpty());
  start(path, QStringLiteral("30"));
  recorder_->waitFor(1, 10000);
  recorder_->runFor(150);
  EXPECT_EQ(recorder_->events, QStringList{QStringLiteral("CheckedAppStart")});
}

TEST_F(ProcessWatch, ControlReleasedWhileATickPumpsEvents) {
  ASSERT_EQ(call("CheckAppEnd", {Variant(QStringLiteral("/none")), Variant(int32_t(0))}), 0);
  AppWatch &watch = control_->endWatch();
  // The posted reset runs inside the event pump that tick performs, so the control is released in
  // the middle of the tick.
  QTimer::singleShot(0, [&] { control_.reset(); });
  watch.tick(); // the pump runs the release; the tick stops without touching the control
  EXPECT_EQ(control_, nullptr);
  EXPECT_TRUE(recorder_->events.isEmpty());
}

// TasksMakeSnapshot fills the list, TasksCurrent selects an entry by index, and the Tasks getters
// read that entry. IDs are upper-case hex, e.g. pid 4660 is "1234". This process's entry gives its
// executable, parent id and thread count. Ending the child's entry makes the child exit.
TEST_F(ProcessWatch, SnapshotListsAndEndsARealProcess) {
  const QString path = program(uniqueName("ke"));
  QProcess *process = start(path, QStringLiteral("30"));
  Variant result;
  std::vector<Variant> none;
  ASSERT_EQ(InvokeByName(*control_, QStringLiteral("TasksMakeSnapshot"), InvokeKind::Method, none,
                         &result),
            0);
  auto get = [&](const char *name) {
    std::vector<Variant> args;
    Variant value;
    EXPECT_EQ(
        InvokeByName(*control_, QString::fromLatin1(name), InvokeKind::PropertyGet, args, &value),
        0);
    return value;
  };
  const int32_t count = get("TasksNumber").toI32();
  ASSERT_GT(count, 1);
  const QString wanted = QString::number(process->processId(), 16).toUpper();
  const QString self = QString::number(QCoreApplication::applicationPid(), 16).toUpper();
  bool foundSelf = false, foundChild = false;
  for (int32_t i = 0; i < count; ++i) {
    std::vector<Variant> args{Variant(i)};
    ASSERT_EQ(InvokeByName(*control_, QStringLiteral("TasksCurrent"), InvokeKind::PropertyLet, args,
                           nullptr),
              0);
    const QString id = get("TasksID").toString();
    if (id == self) {
      foundSelf = true;
      EXPECT_EQ(get("TasksName").toString(),
                QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
      EXPECT_EQ(get("TasksParentProcessID").toString(), QString::number(getppid(), 16).toUpper());
      EXPECT_GE(get("TasksThreads").toI32(), 1);
    }
    if (id == wanted) {
      foundChild = true;
      EXPECT_EQ(get("TasksCaption").toString(), QFileInfo(path).fileName());
      EXPECT_EQ(call("TasksEndCurrentTask", {}), 0);
      EXPECT_TRUE(process->waitForFinished(5000)) << "the selected process was ended";
      break;
    }
  }
  EXPECT_TRUE(foundSelf);
  EXPECT_TRUE(foundChild);
}

// The watched program is this process's own: whatever else of that path or
// name runs on the machine, the end comes when that program ends, learned as
// it happens rather than at the tick one second after arming.
TEST_F(ProcessWatch, OwnProgramsEndComesAtOnceWhateverElseRuns) {
  struct Case {
    const char *what;
    bool stranger;     // a process of the same program that this one did not start
    bool byName;       // watched under another folder: only the name matches
    bool throughShell; // started by a shell that waits for it (a grandchild)
  };
  const Case cases[] = {
      {"own program alone", false, false, false},
      {"a stranger runs the same path", true, false, false},
      {"a stranger runs the same name", true, true, false},
      {"own program started by a shell", true, false, true},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    recorder_->events.clear();
    recorder_->times.clear();
    // The row number gives each case its own program file, so no earlier case's process can match.
    const QString path = program(uniqueName("ko") + QString::number(row++));
    const QString watched =
        c.byName ? QStringLiteral("/elsewhere/") + QFileInfo(path).fileName() : path;
    const pid_t stranger = c.stranger ? startStranger(path, QStringLiteral("30")) : 0;
    const qint64 startedAt = recorder_->clock.elapsed();
    // "; true" keeps the shell from running the program as its last command in its own place, so
    // the program stays a grandchild.
    if (c.throughShell)
      start(QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral("\"$0\" 0.3; true"), path});
    else
      start(path, QStringLiteral("0.3"));
    // With an interval of 1000 ms the event still has to come within 750 ms of the start. The end
    // is therefore learned when it happens, not at a tick.
    ASSERT_EQ(call("CheckAppEnd", {Variant(watched), Variant(int32_t(1000))}), 0);
    EXPECT_FALSE(control_->endWatch().countsSameUser()) << "this process runs a program";
    recorder_->waitFor(1, 5000);
    ASSERT_EQ(recorder_->events, QStringList{QStringLiteral("CheckedAppEnd")});
    const qint64 took = recorder_->times[0] - startedAt;
    EXPECT_GE(took, 300) << "not before the program ended";
    EXPECT_LT(took, 300 + 450) << "when the program ended, not at the tick a second after arming";
    if (stranger) {
      EXPECT_TRUE(runs(stranger)) << "the stranger still runs and was not waited for";
    }
    recorder_->runFor(100);
    EXPECT_EQ(recorder_->events.size(), 1);
  }
}

// A host that started nothing (as tellurix-host watching a program started
// by someone else) waits for the user's process of exactly that path, and for
// nothing else.
TEST_F(ProcessWatch, HostThatStartedNothingWaitsForTheUsersProcessOfThatPath) {
  struct Case {
    const char *what;
    bool byName;    // watched under another folder: only the name matches
    bool otherUser; // the process runs as another user
    bool waits;
  };
  const Case cases[] = {
      {"the user's process of the exact path", false, false, true},
      {"the user's process of that name only", true, false, false},
      {"another user's process of the exact path", false, true, false},
  };
  // Another user must be able to run the copy.
  ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ReadOther |
                                                        QFile::ExeOther));
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherUser && geteuid() != 0) {
      std::cout << "skipped (needs root to start a process as another user): " << c.what << "\n";
      continue;
    }
    recorder_->events.clear();
    const QString path = program(uniqueName("kh") + QString::number(row++));
    const QString watched =
        c.byName ? QStringLiteral("/elsewhere/") + QFileInfo(path).fileName() : path;
    // setpriv runs the program with uid and gid 65534 and no supplementary groups.
    const QStringList asOtherUser{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                  QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups")};
    const pid_t stranger =
        startStranger(path, QStringLiteral("30"), c.otherUser ? asOtherUser : QStringList{});
    ASSERT_GT(stranger, 0);
    ASSERT_EQ(call("CheckAppEnd", {Variant(watched), Variant(int32_t(100))}), 0);
    EXPECT_TRUE(control_->endWatch().countsSameUser()) << "this process runs no program";
    if (c.waits) {
      recorder_->runFor(400);
      EXPECT_TRUE(recorder_->events.isEmpty()) << "the program still runs";
      kill(stranger, SIGKILL);
    }
    recorder_->waitFor(1, 5000);
    EXPECT_EQ(recorder_->events, QStringList{QStringLiteral("CheckedAppEnd")});
    if (!c.waits) {
      EXPECT_TRUE(runs(stranger)) << "reported while the other process runs";
    }
    kill(stranger, SIGKILL);
  }
}

// The program has exited and is left unreaped before arming. With a 1000 ms interval the end must
// still be reported within 500 ms of arming.
TEST_F(ProcessWatch, ProgramThatEndedBeforeArmingIsReportedAtOnce) {
  const QString path = program(uniqueName("kb"));
  const pid_t pid = spawn(path, "0");
  ASSERT_GT(pid, 0);
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0); // ended, not reaped
  const qint64 armedAt = recorder_->clock.elapsed();
  ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(1000))}), 0);
  recorder_->waitFor(1, 5000);
  ASSERT_EQ(recorder_->events.size(), 1);
  EXPECT_LT(recorder_->times[0] - armedAt, 500) << "not at the first tick, a second later";
  waitpid(pid, nullptr, 0);
}

// Counts the entries in /proc/self/fd. The first cycle runs uncounted so that descriptors the
// event loop opens once are part of the baseline. Arming while two spawned programs run adds
// exactly two descriptors. After 20 cycles, repeated re-arming and release of the control while
// armed, the count must be back at the baseline.
TEST_F(ProcessWatch, NoDescriptorLeftAfterManyWatches) {
  auto descriptors = [] {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
  };
  const QString path = program(uniqueName("kd"));
  auto cycle = [&](bool count) {
    recorder_->events.clear();
    const qsizetype before = descriptors();
    const pid_t first = spawn(path, "0.05"), second = spawn(path, "0.1");
    ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(1000))}), 0);
    if (count) {
      EXPECT_EQ(descriptors(), before + 2) << "one descriptor for each running program";
    }
    recorder_->waitFor(1, 5000);
    EXPECT_EQ(recorder_->events.size(), 1);
    waitpid(first, nullptr, 0);
    waitpid(second, nullptr, 0);
  };
  cycle(false); // whatever the event loop opens once
  const qsizetype before = descriptors();
  for (int i = 0; i < 20; ++i)
    cycle(i == 0);
  // Armed again while running, then released while armed.
  const pid_t running = spawn(path, "30");
  ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(1000))}), 0);
  ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(500))}), 0);
  ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(0))}), 0);
  ASSERT_EQ(call("CheckAppEnd", {Variant(path), Variant(int32_t(1000))}), 0);
  control_.reset();
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);
  // Runs pending deleteLater deletions, which would otherwise wait for an event loop, before the
  // descriptors are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(descriptors(), before);
}
