#pragma once

// The system's process list, read from /proc.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrum::tellurix {

// One process as the task list keeps it.
struct TaskEntry {
  uint32_t size = 0; // 296 once filled from the system
  uint32_t usage = 0;
  uint32_t processId = 0;
  uint32_t defaultHeapId = 0;
  uint32_t moduleId = 0;
  uint32_t threads = 0;
  uint32_t parentProcessId = 0;
  int32_t basePriority = 0;
  uint32_t flags = 0;
  QString executable; // path of the executable, or the process name when it cannot be read
};

inline constexpr uint32_t kTaskEntrySize = 296;

// Base priority class from the nice value: normal 8, raised 13, lowered 4.
int32_t basePriorityFromNice(long nice);

inline constexpr char kProcRoot[] = "/proc";

// All live processes in /proc order (ended processes that wait to be reaped
// are left out). nullopt when the process folder cannot be read.
std::optional<std::vector<TaskEntry>> takeProcessSnapshot(const char *procRoot = kProcRoot);

// Reads the facts of single processes below an open process folder. The
// texts handed out point into the reader and hold until its next read.
class ProcessReader {
public:
  explicit ProcessReader(int procFd) : procFd_(procFd) {}

  // Parent, state and name from the process's stat; false when it is gone or
  // its stat cannot be read. The name is the kernel's name (as in comm).
  struct Stat {
    int32_t parent = 0;
    bool ended = false; // ended, waiting to be reaped
    std::string_view name;
  };
  bool stat(const char *pidName, Stat &out);
  // The executable path of a live process this process may look into; empty
  // when it has none, has ended or is gone.
  std::string_view executable(const char *pidName);
  // Whether the real or the effective user id of the process is uid.
  bool ownedBy(const char *pidName, uid_t uid);

private:
  int procFd_;
  char exe_[4096];
  char text_[1024];
};

// Walks the entries of the process folder in /proc order.
class ProcessScan {
public:
  explicit ProcessScan(const char *procRoot = kProcRoot);
  ~ProcessScan();
  ProcessScan(const ProcessScan &) = delete;
  ProcessScan &operator=(const ProcessScan &) = delete;

  // False when /proc cannot be read (no process is visited).
  bool ok() const { return dir_ != nullptr; }
  // The id (as text) of the next process, live or ended; null at the end.
  const char *nextId();
  // The open process folder.
  int procFd() const { return dirFd_; }

private:
  void *dir_ = nullptr; // DIR*
  int dirFd_ = -1;
};

} // namespace kestrum::tellurix
