#pragma once

// Learns of the exit of chosen processes as it happens: one pidfd per
// process, each watched by a socket notifier on the thread's event loop.
// Where the system gives no pidfds (an old kernel, or a filter that refuses
// the call) nothing is watched and the caller's own polling has to do.

#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

class QSocketNotifier;

namespace kestrum::tellurix {

class ProcessExits : public QObject {
public:
  // exited runs (on the event loop, never inside watch) when a watched
  // process has ended, and when one of them was found gone while arming.
  explicit ProcessExits(std::function<void()> exited);
  ~ProcessExits() override;

  // At most this many processes are watched at once; the rest are left to
  // polling.
  static constexpr size_t kMaxWatched = 64;

  // Watches exactly these processes from now on (the first kMaxWatched),
  // keeping the descriptors of those already watched and closing the others.
  void watch(const std::vector<int32_t> &pids);
  // Stops watching, closing every descriptor.
  void clear();

  size_t watched() const { return entries_.size(); }
  // False once the system refused pidfds.
  bool available() const { return available_; }

private:
  struct Entry {
    int32_t pid;
    int fd;
    QSocketNotifier *notifier;
  };
  void retire(Entry &entry);
  void ended(int fd);
  void report();

  std::function<void()> exited_;
  std::vector<Entry> entries_;
  bool available_ = true;
  bool reportQueued_ = false;
  uint32_t generation_ = 0; // a report queued before clear() is dropped
};

} // namespace kestrum::tellurix
