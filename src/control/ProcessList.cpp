/*
 * Lists processes from /proc by walking its numeric entries and parsing each one's stat file and
 * exe link. takeProcessSnapshot opens the folder once and lists it through a close-on-exec
 * duplicate of that descriptor. It reads each process's files relative to the folder descriptor
 * and skips ended processes. ProcessScan performs the same walk one entry at a time. ProcessReader
 * reads one process's files into its own buffers, so each view it returns is overwritten by the
 * next read on the same reader.
 */
#include "ProcessList.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace kestrum::tellurix {

namespace {

// True only for a non-empty, all-digit name, so ".", ".." and "self" are skipped.
bool isPidName(const char *name) {
  if (!*name)
    return false;
  for (const char *p = name; *p; ++p)
    if (*p < '0' || *p > '9')
      return false;
  return true;
}

// Reads a small file below dirFd into buffer (NUL-ended); the byte count or -1.
ssize_t readAt(int dirFd, const char *path, char *buffer, size_t size) {
  // Reads once with room left for the ending NUL, so size must be at least 1 and a longer file is
  // cut. An empty file returns 0, which every caller treats as failure.
  const int fd = openat(dirFd, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  const ssize_t n = read(fd, buffer, size - 1);
  close(fd);
  if (n < 0)
    return -1;
  buffer[n] = 0;
  return n;
}

// The parts of /proc/PID/stat the task list uses.
struct StatFields {
  std::string_view name;
  char state = '?';
  long parent = 0;
  long nice = 0;
  long threads = 0;
};

bool parseStat(char *text, ssize_t length, StatFields &out) {
  // "pid (name) state ppid ..." where the name may hold blanks and ')'.
  char *open = static_cast<char *>(memchr(text, '(', size_t(length)));
  char *close = static_cast<char *>(memrchr(text, ')', size_t(length)));
  if (!open || !close || close < open)
    return false;
  out.name = std::string_view(open + 1, size_t(close - open - 1));
  // Fields after the name, counted from 3 (state).
  int field = 3;
  char *p = close + 1;
  char *end = text + length;
  while (p < end && field <= 20) {
    while (p < end && *p == ' ')
      ++p;
    char *start = p;
    while (p < end && *p != ' ' && *p != '\n')
      ++p;
    // An empty token means the text ended or reached its newline.
    if (start == p)
      break;
    switch (field) {
    case 3: out.state = *start; break;
    case 4: out.parent = strtol(start, nullptr, 10); break;
    case 19: out.nice = strtol(start, nullptr, 10); break;
    case 20: out.threads = strtol(start, nullptr, 10); break;
    default: break;
    }
    ++field;
  }
  // Succeeds once at least the state field has been read.
  return field > 3;
}

bool hasEnded(char state) {
  // 'Z' is a zombie; 'X' and 'x' are dead.
  return state == 'Z' || state == 'X' || state == 'x';
}

} // namespace

int32_t basePriorityFromNice(long nice) {
  // Nice 0 gives 8, any negative nice (for example -5) gives 13, and any positive nice gives 4.
  return nice == 0 ? 8 : nice < 0 ? 13 : 4;
}

// out.name points into text_, so it stays valid only until the next stat or ownedBy call on this
// reader.
bool ProcessReader::stat(const char *pidName, Stat &out) {
  char path[300];
  snprintf(path, sizeof path, "%s/stat", pidName);
  const ssize_t length = readAt(procFd_, path, text_, sizeof text_);
  StatFields stat;
  if (length <= 0 || !parseStat(text_, length, stat))
    return false;
  out.parent = int32_t(stat.parent);
  out.ended = hasEnded(stat.state);
  out.name = stat.name;
  return true;
}

std::string_view ProcessReader::executable(const char *pidName) {
  char path[300];
  snprintf(path, sizeof path, "%s/exe", pidName);
  // readlinkat adds no NUL, so the returned view is sized by the returned length.
  const ssize_t length = readlinkat(procFd_, path, exe_, sizeof exe_);
  return length > 0 ? std::string_view(exe_, size_t(length)) : std::string_view();
}

bool ProcessReader::ownedBy(const char *pidName, uid_t uid) {
  char path[300];
  snprintf(path, sizeof path, "%s/status", pidName);
  // "Uid:" (real, effective, saved, file system) comes within the first
  // lines; a longer file is cut, which only ever loses lines after it.
  const ssize_t length = readAt(procFd_, path, text_, sizeof text_);
  if (length <= 0)
    return false;
  // The pattern includes the leading newline, so a "Uid:" line is found only after an earlier
  // line. The first two numbers on it are the real and the effective id.
  const char *line = strstr(text_, "\nUid:");
  if (!line)
    return false;
  char *p = const_cast<char *>(line) + 5;
  for (int field = 0; field < 2; ++field) {
    char *end = nullptr;
    // strtoul skips the tabs between the ids.
    const unsigned long value = strtoul(p, &end, 10);
    if (end == p)
      return false;
    if (uid_t(value) == uid)
      return true;
    p = end;
  }
  return false;
}

ProcessScan::ProcessScan(const char *procRoot) {
  dirFd_ = open(procRoot, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ >= 0) {
    // fdopendir takes ownership of the duplicate, which keeps dirFd_ free for openat calls. If
    // fdopendir fails, the duplicate is closed and ok() reports false.
    const int listFd = fcntl(dirFd_, F_DUPFD_CLOEXEC, 0);
    dir_ = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir_ && listFd >= 0)
      close(listFd);
  }
}

ProcessScan::~ProcessScan() {
  // closedir closes the duplicated descriptor, so dirFd_ must be closed separately.
  if (dir_)
    closedir(static_cast<DIR *>(dir_));
  if (dirFd_ >= 0)
    close(dirFd_);
}

const char *ProcessScan::nextId() {
  if (!dir_)
    return nullptr;
  // The returned name lives in the DIR's buffer and is valid only until the next call.
  while (const dirent *entry = readdir(static_cast<DIR *>(dir_)))
    if (isPidName(entry->d_name))
      return entry->d_name;
  return nullptr;
}

std::optional<std::vector<TaskEntry>> takeProcessSnapshot(const char *procRoot) {
  const int dirFd = open(procRoot, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0)
    return std::nullopt;
  // The listing's own descriptor is not inherited by a program started meanwhile.
  const int listFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  DIR *dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
  if (!dir) {
    if (listFd >= 0)
      close(listFd);
    close(dirFd);
    return std::nullopt;
  }
  std::vector<TaskEntry> entries;
  char statText[1024];
  char exe[4096];
  // A process can vanish between readdir and the reads, so an unreadable stat skips the entry.
  // stat.name points into statText, which is why it is copied into the entry before the next
  // iteration.
  while (const dirent *entry = readdir(dir)) {
    if (!isPidName(entry->d_name))
      continue;
    char path[300];
    snprintf(path, sizeof path, "%s/stat", entry->d_name);
    const ssize_t statLength = readAt(dirFd, path, statText, sizeof statText);
    StatFields stat;
    if (statLength <= 0 || !parseStat(statText, statLength, stat) || hasEnded(stat.state))
      continue;
    snprintf(path, sizeof path, "%s/exe", entry->d_name);
    const ssize_t exeLength = readlinkat(dirFd, path, exe, sizeof exe);
    TaskEntry task;
    task.size = kTaskEntrySize;
    task.processId = uint32_t(strtoul(entry->d_name, nullptr, 10));
    task.parentProcessId = uint32_t(stat.parent);
    task.threads = uint32_t(stat.threads);
    task.basePriority = basePriorityFromNice(stat.nice);
    // When the exe link cannot be read, the kernel's process name stands in for the path.
    task.executable = exeLength > 0
                          ? QString::fromUtf8(exe, exeLength)
                          : QString::fromUtf8(stat.name.data(), qsizetype(stat.name.size()));
    entries.push_back(std::move(task));
  }
  // The listing descriptor is closed by closedir, and the folder descriptor is closed after it.
  closedir(dir);
  close(dirFd);
  return entries;
}

} // namespace kestrum::tellurix
