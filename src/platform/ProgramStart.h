#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrum {

// How a started program shows itself: NormalFocus lets the user watch its
// output while it runs; Hidden shows nothing: its output is discarded, and
// its standard error is kept in a file when the caller names one.
enum class WindowStyle { Hidden, NormalFocus };

inline WindowStyle WindowStyleFor(int16_t showWindow) {
  return showWindow != 0 ? WindowStyle::NormalFocus : WindowStyle::Hidden;
}

// How a program ended.
struct ProgramExit {
  bool signalled = false; // killed by a signal (code is the signal number then)
  int code = 0;
};

// A program this process started, owned until it has ended: it stays this
// process's child, so the process watch counts it and its exit status can
// be read.
class StartedProgram {
public:
  virtual ~StartedProgram() = default;
  // Whether it still runs (an ended program that is not yet reaped has ended).
  virtual bool Running() = 0;
  // How it ended, once it has; nullopt while it runs, or when it ran in a
  // window whose own exit says nothing about it (a terminal emulator).
  virtual std::optional<ProgramExit> Exit() = 0;
  // Asks it to end (SIGTERM), then kills it (SIGKILL) when it has not ended
  // after graceMs. Returns without waiting.
  virtual void Stop(int graceMs = 3000) = 0;
};

// Starts a program from an argument vector (never through a shell) without
// waiting for it.
class ProgramStart {
public:
  virtual ~ProgramStart() = default;
  // Null, with the reason in *error, when the program cannot be started
  // (missing, not executable, not a program).
  // errorLog: the file that receives what the program writes to standard
  // error (replaced); empty: Hidden discards it, NormalFocus shows it.
  virtual std::unique_ptr<StartedProgram> Start(const QString &program, const QStringList &args,
                                                const QString &workingDir, WindowStyle style,
                                                const QString &errorLog, QString *error) = 0;
};

// A child process of this one. Hidden: standard input and output are the
// null device. NormalFocus: the program shares this process's terminal, so
// a program started from a console shows its output there live. Standard
// error goes to the error log when one is named — for NormalFocus it is
// copied to this process's standard error as well, as it comes.
class ChildProgramStart : public ProgramStart {
public:
  std::unique_ptr<StartedProgram> Start(const QString &program, const QStringList &args,
                                        const QString &workingDir, WindowStyle style,
                                        const QString &errorLog, QString *error) override;
};

// Why a program file cannot be started, in words ("not executable", ...),
// from the failed start's own description.
QString ProgramStartFailure(const QString &program, const QString &startError);

// A detached process (not this process's child; nothing of it is kept), with
// its standard input and output on the null device. False, with the reason,
// when it cannot be started.
bool StartDetachedProgram(const QString &program, const QStringList &args,
                          const QString &workingDir, QString *error);

} // namespace kestrum
