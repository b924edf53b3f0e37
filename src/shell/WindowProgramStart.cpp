/*
 * Starts external programs for the desktop program, choosing the route by window style. Hidden
 * starts go straight to ChildProgramStart. A visible start must first be an executable file. It
 * then runs under a terminal emulator if one is found, or else in an OutputWindow that streams the
 * merged output and can copy it to a log. The terminal route reports running and stop through the
 * terminal, but never an exit code. The window route reads the state of the window's QProcess for
 * as long as the window exists.
 */
#include "WindowProgramStart.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrum {
namespace {

// A window that runs one program and shows what it writes as it comes. The
// program is this window's child process; closing the window while it runs
// only hides it, and the window goes away once both have ended.
class OutputWindow : public QWidget {
public:
  explicit OutputWindow(const QString &program) {
    setObjectName(QStringLiteral("OutputWindow"));
    setWindowTitle(QFileInfo(program).fileName() + QStringLiteral(" - output"));
    output_ = new QPlainTextEdit(this);
    output_->setReadOnly(true);
    output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(output_);
    resize(640, 360);
    // Merged channels let readyRead see stdout and stderr in one ordered stream. The null device
    // gives a program that reads stdin end of file at once, so it does not wait.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardInputFile(QProcess::nullDevice());
    connect(&process_, &QProcess::readyRead, this, [this] {
      const QByteArray bytes = process_.readAll();
      if (log_.isOpen()) {
        log_.write(bytes);
        log_.flush();
      }
      output_->moveCursor(QTextCursor::End);
      output_->insertPlainText(QString::fromLocal8Bit(bytes));
    });
    connect(&process_, &QProcess::finished, this, [this] {
      output_->appendPlainText(QStringLiteral("[program ended]"));
      log_.close();
      // Paired with closeEvent: whichever of the two happens last deletes the window. A window
      // closed during the run stays hidden until the program ends.
      if (isHidden())
        deleteLater();
    });
  }

  bool Start(const QString &program, const QStringList &args, const QString &workingDir,
             const QString &errorLog, QString *error) {
    if (!errorLog.isEmpty()) {
      log_.setFileName(errorLog);
      // Truncates any old log. If the log cannot be opened, Start fails before any process is
      // launched.
      if (!log_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
          *error = QStringLiteral("cannot write %1: %2").arg(errorLog, log_.errorString());
        return false;
      }
    }
    process_.setProgram(program);
    process_.setArguments(args);
    process_.setWorkingDirectory(workingDir);
    process_.start();
    if (!process_.waitForStarted()) {
      if (error)
        *error = process_.errorString();
      return false;
    }
    show();
    activateWindow();
    return true;
  }

  QProcess &process() { return process_; }

protected:
  void closeEvent(QCloseEvent *event) override {
    if (process_.state() == QProcess::NotRunning)
      deleteLater();
    event->accept();
  }

private:
  QPlainTextEdit *output_;
  QProcess process_;
  QFile log_;
};

// The program of an output window, for as long as the window lives.
class WindowProgram : public StartedProgram {
public:
  explicit WindowProgram(OutputWindow *window) : window_(window) {}
  bool Running() override {
    return window_ && window_->process().state() != QProcess::NotRunning &&
           !window_->process().waitForFinished(0);
  }
  std::optional<ProgramExit> Exit() override {
    if (!window_)
      return std::nullopt; // the window, and what it knew, went away
    if (Running())
      return std::nullopt;
    return ProgramExit{window_->process().exitStatus() == QProcess::CrashExit,
                       window_->process().exitCode()};
  }
  void Stop(int graceMs) override {
    if (!Running())
      return;
    window_->process().terminate();
    // terminate asks the program to end. If it is still alive after graceMs, it is killed. The
    // timer uses the window as context, so it is dropped if the window is deleted first.
    QTimer::singleShot(graceMs, window_, [w = window_] {
      if (w && w->process().state() != QProcess::NotRunning)
        w->process().kill();
    });
  }

private:
  // Goes null once the window is deleted. From then on Running is false and Exit gives no result.
  QPointer<OutputWindow> window_;
};

// A program in a terminal emulator: the terminal is the child, and its exit
// says nothing about the program's.
class TerminalProgram : public StartedProgram {
public:
  explicit TerminalProgram(std::unique_ptr<StartedProgram> terminal)
      : terminal_(std::move(terminal)) {}
  bool Running() override { return terminal_->Running(); }
  std::optional<ProgramExit> Exit() override { return std::nullopt; }
  void Stop(int graceMs) override { terminal_->Stop(graceMs); }

private:
  std::unique_ptr<StartedProgram> terminal_;
};

} // namespace

QString WindowProgramStart::TerminalEmulator() {
  return QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
}

std::unique_ptr<StartedProgram> WindowProgramStart::Start(const QString &program,
                                                          const QStringList &args,
                                                          const QString &workingDir,
                                                          WindowStyle style,
                                                          const QString &errorLog, QString *error) {
  if (style == WindowStyle::Hidden)
    return children_.Start(program, args, workingDir, style, errorLog, error);
  const QFileInfo file(program);
  if (!file.isFile() || !file.isExecutable()) {
    if (error)
      *error = file.isFile() ? QStringLiteral("not executable") : QStringLiteral("not found");
    return nullptr;
  }
  const QString terminal = TerminalEmulator();
  if (!terminal.isEmpty()) {
    // For example, program /p/run with args a b starts the terminal as -e /p/run a b. No error log
    // is passed on this route.
    auto started = children_.Start(terminal, QStringList{QStringLiteral("-e"), program} + args,
                                   workingDir, WindowStyle::NormalFocus, {}, error);
    if (!started)
      return nullptr;
    return std::make_unique<TerminalProgram>(std::move(started));
  }
  auto *window = new OutputWindow(program);
  if (window->Start(program, args, workingDir, errorLog, error))
    return std::make_unique<WindowProgram>(window);
  delete window;
  return nullptr;
}

} // namespace kestrum
