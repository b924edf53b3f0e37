#include "PasswordInput.h"

#include <QByteArray>

#include <iterator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace kestrum {
namespace {

// The terminal's settings before echo was turned off, for a signal that
// ends the program while the password is typed (Ctrl+C).
int echoFd = -1;
termios echoSaved{};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restoreEchoAndEnd(int signal) {
  ::tcsetattr(echoFd, TCSAFLUSH, &echoSaved);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Turns the terminal's echo off while it lives, and back on after, also
// when a signal ends the program in between.
class EchoOff {
public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0)
      return;
    echoFd = fd_;
    echoSaved = saved_;
    struct sigaction restore {};
    restore.sa_handler = restoreEchoAndEnd;
    sigemptyset(&restore.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
      ::sigaction(kEndingSignals[i], &restore, &previous_[i]);
    termios quiet = saved_;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_)
      ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    if (echoFd == fd_)
      for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    echoFd = -1;
  }
  EchoOff(const EchoOff &) = delete;
  EchoOff &operator=(const EchoOff &) = delete;

private:
  int fd_;
  termios saved_{};
  struct sigaction previous_[std::size(kEndingSignals)]{};
  bool active_ = false;
};

// Bytes up to the first LF (not kept); false when more than the limit come
// before it or the stream cannot be read.
bool readLine(int fd, QByteArray &line, bool &tooLong) {
  tooLong = false;
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0 || byte == '\n')
      return true;
    if (line.size() >= kMaxPasswordBytes + 1) { // room for a CR before the LF
      tooLong = true;
      return true;
    }
    line.append(byte);
  }
}

} // namespace

Result ReadPasswordLine(int fd, const QString &prompt, QString &password) {
  QByteArray line;
  bool tooLong = false;
  bool read = false;
  if (::isatty(fd)) {
    // Echo goes off before the prompt shows: keys typed as soon as it shows
    // are neither echoed nor flushed away with the terminal's change.
    EchoOff quiet(fd);
    std::fputs(qUtf8Printable(prompt), stderr);
    std::fflush(stderr);
    read = readLine(fd, line, tooLong);
  } else {
    read = readLine(fd, line, tooLong);
  }
  if (line.endsWith('\r'))
    line.chop(1);
  Result result = Result::success();
  if (!read)
    result = Result::failure(QStringLiteral("the password could not be read"));
  else if (tooLong || line.size() > kMaxPasswordBytes)
    result = Result::failure(
        QStringLiteral("the password is longer than %1 bytes").arg(kMaxPasswordBytes));
  else if (line.isEmpty())
    result = Result::failure(QStringLiteral("no password was given"));
  else
    for (const char c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
        result = Result::failure(QStringLiteral("the password holds a control character"));
        break;
      }
  if (result.ok())
    password = QString::fromUtf8(line);
  line.fill('\0');
  return result;
}

} // namespace kestrum
