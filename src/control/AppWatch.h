#pragma once

// One watch for a program to start or to end: a timer with an interval, an
// enabled flag and a tag holding the watched path in upper case. Each tick
// walks the whole process list, letting other events of the thread run
// between processes, and raises the event once when the program is seen
// (start watch) or no longer seen (end watch), after disabling the timer.
//
// Only processes this process started (its descendants) are compared with
// the watched program. A watch armed while this process runs no program of
// its own also counts the same user's processes whose executable is the
// watched path. The end watch also learns of the end of the processes it saw
// running as it happens (pidfds) and ticks at once then.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "ProcessExits.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace kestrum::tellurix {

class AppWatch : public QObject {
public:
  enum class Kind { Start, End };

  AppWatch(Kind kind, std::function<void()> raise);
  ~AppWatch() override;

  // Interval := checkTime, tag := path in upper case, enabled := true. An
  // interval of 0 (or less) leaves the watch armed but never ticking. Decides
  // which processes the watch counts until it is armed again.
  void arm(const QString &appPath, int32_t checkTime);

  // Whether the watch counts the same user's processes of exactly the
  // watched path besides this process's descendants: true when this process
  // ran no program of its own when the watch was armed.
  bool countsSameUser() const { return sameUser_; }

  bool enabled() const { return enabled_; }
  int32_t interval() const { return interval_; }
  const QString &tag() const { return tag_; }

  // One tick, as the timer runs it.
  void tick();

  // Whether a process with these names matches the watched program: by its
  // executable path (without regard to case), or by the first 15 bytes of
  // the tag's file name against the process name.
  bool matches(std::string_view executable, std::string_view name) const;
  // Rule (a) alone: the executable path equals the tag without regard to case.
  bool matchesPath(std::string_view executable) const;

private:
  enum class ScanEnd { Done, Released };
  struct Found {
    std::vector<int32_t> running; // counted processes that match the watched program
    std::vector<int32_t> related; // descendants whose end may end the watched program's run
  };
  // Collects the counted processes that match, and the descendants that do
  // not. With pump, the thread's events run after each process; Released
  // when the control went away meanwhile (nothing of this watch may be
  // touched then). Arming first decides which processes count.
  ScanEnd scan(bool pump, Found &found, bool arming);
  // Watches the ends of the processes found.
  void watchExits(Found &found);
  void disable();

  Kind kind_;
  std::function<void()> raise_;
  QTimer timer_;
  bool enabled_ = false;
  int32_t interval_ = 500; // the timers' design-time interval
  QString tag_;
  QByteArray tagBytes_;  // tag in UTF-8
  QByteArray shortName_; // upper-case file name of the tag in UTF-8, cut to 15 bytes
  bool tagAscii_ = true;
  bool sameUser_ = false;
  bool scanning_ = false;     // a tick is walking the list
  bool rescanWanted_ = false; // an exit came during that walk
  ProcessExits exits_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kestrum::tellurix
