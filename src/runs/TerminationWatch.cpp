/*
 * Turns SIGTERM, SIGINT and SIGHUP into Terminating signals on the event loop through a self-pipe.
 * The handler writes the signal number as one byte into a pipe shared by every instance. The
 * notifier on the read end reads that byte back and emits it. restore puts back the handlers saved
 * at construction, and pass then replays the earlier handler's action.
 */
#include "TerminationWatch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace kestrum {

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
int signalPipe[2] = {-1, -1};

void onSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  // write is async-signal-safe. Its result is ignored, so a full non-blocking pipe drops the byte
  // instead of blocking the handler.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationWatch::TerminationWatch(QObject *parent) : QObject(parent) {
  // The pipe is made only once and later instances reuse it. When it cannot be made, nothing is
  // installed and restore does nothing.
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    if (::read(signalPipe[0], &byte, 1) == 1)
      emit Terminating(byte);
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i)
    ::sigaction(kSignals[i], &action, &previous_[i]);
  installed_ = true;
}

TerminationWatch::~TerminationWatch() {
  restore();
}

void TerminationWatch::restore() {
  if (!installed_)
    return;
  installed_ = false;
  for (int i = 0; i < 3; ++i)
    ::sigaction(kSignals[i], &previous_[i], nullptr);
  notifier_.reset();
}

void TerminationWatch::pass(int signal) {
  int which = -1;
  for (int i = 0; i < 3; ++i)
    if (kSignals[i] == signal)
      which = i;
  // The earlier handler is chosen before restore runs. A signal outside the three is only
  // restored.
  const struct sigaction earlier = which >= 0 ? previous_[which] : (struct sigaction){};
  restore();
  if (which < 0)
    return;
  if (earlier.sa_handler == SIG_IGN)
    return;
  // A plain handler is called directly. SIG_DFL and SA_SIGINFO handlers, now reinstalled, are
  // reached through raise.
  if (!(earlier.sa_flags & SA_SIGINFO) && earlier.sa_handler != SIG_DFL) {
    earlier.sa_handler(signal);
    return;
  }
  ::raise(signal); // the default action, or the program's handler
}

} // namespace kestrum
