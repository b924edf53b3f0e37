#include "ProcessExits.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrum::tellurix {

namespace {

// A descriptor that becomes readable when the process ends (also at once
// for one that has ended already and waits to be reaped). -1 with errno set.
int openPidfd(int32_t pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, pid_t(pid), 0)); // always close-on-exec
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

} // namespace

ProcessExits::ProcessExits(std::function<void()> exited) : exited_(std::move(exited)) {}

ProcessExits::~ProcessExits() {
  clear();
}

void ProcessExits::retire(Entry &entry) {
  // The notifier lets go of the descriptor before it is closed; it is deleted
  // later because this may run inside its own signal.
  entry.notifier->setEnabled(false);
  entry.notifier->disconnect(this);
  entry.notifier->deleteLater();
  close(entry.fd);
}

void ProcessExits::clear() {
  for (Entry &entry : entries_)
    retire(entry);
  entries_.clear();
  ++generation_;
  reportQueued_ = false;
}

void ProcessExits::watch(const std::vector<int32_t> &pids) {
  const size_t wanted = std::min(pids.size(), kMaxWatched);
  const auto last = pids.begin() + std::ptrdiff_t(wanted);
  auto isWanted = [&](int32_t pid) { return std::find(pids.begin(), last, pid) != last; };
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (isWanted(it->pid)) {
      ++it;
      continue;
    }
    retire(*it);
    it = entries_.erase(it);
  }
  for (size_t i = 0; i < wanted && available_; ++i) {
    const int32_t pid = pids[i];
    if (std::any_of(entries_.begin(), entries_.end(),
                    [pid](const Entry &entry) { return entry.pid == pid; }))
      continue;
    const int fd = openPidfd(pid);
    if (fd < 0) {
      if (errno == ESRCH)
        report(); // ended since it was seen: look again at once
      else if (errno == ENOSYS || errno == EPERM || errno == EINVAL)
        available_ = false; // no pidfds here: polling alone from now on
      else
        break; // out of descriptors: the rest are left to polling
      continue;
    }
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] { ended(fd); });
    entries_.push_back({pid, fd, notifier});
  }
}

void ProcessExits::ended(int fd) {
  // A pidfd stays readable once its process has ended: stop watching it.
  const auto it = std::find_if(entries_.begin(), entries_.end(),
                               [fd](const Entry &entry) { return entry.fd == fd; });
  if (it == entries_.end())
    return;
  retire(*it);
  entries_.erase(it);
  report();
}

void ProcessExits::report() {
  // Always through the event loop, so that the caller's scan never runs
  // inside watch() or inside a notifier's signal, and several exits that come
  // together are reported once.
  if (reportQueued_)
    return;
  reportQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this, generation = generation_] {
        if (generation != generation_)
          return;
        reportQueued_ = false;
        exited_();
      },
      Qt::QueuedConnection);
}

} // namespace kestrum::tellurix
