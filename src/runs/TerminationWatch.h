#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace kestrum {

// While it lives, SIGTERM, SIGINT and SIGHUP reach the event loop as
// Terminating instead of ending the process at once, so that the owner can
// clean up (a download removes its part file). pass() then hands the signal
// on to whatever handled it before: a handler of the program is called, the
// default action ends the process as the signal would have.
class TerminationWatch : public QObject {
  Q_OBJECT
public:
  explicit TerminationWatch(QObject *parent = nullptr);
  ~TerminationWatch() override;

  // Restores the earlier handlers and lets the signal take its course.
  void pass(int signal);

signals:
  void Terminating(int signal);

private:
  void restore();

  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[3] = {};
  bool installed_ = false;
};

} // namespace kestrum
