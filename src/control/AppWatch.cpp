#include "AppWatch.h"

#include "ProcessList.h"
#include "ProcessTree.h"
#include "TellurixCode.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace kestrum::tellurix {

namespace {

constexpr qsizetype kProcessNameBytes = 15;

bool isAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// text converted to upper case equals upperText (which is upper case already).
bool equalsUpper(std::string_view text, const QByteArray &upperText, bool upperAscii) {
  if (upperAscii && isAscii(text)) {
    if (text.size() != size_t(upperText.size()))
      return false;
    for (size_t i = 0; i < text.size(); ++i)
      if (upper(text[i]) != upperText[qsizetype(i)])
        return false;
    return true;
  }
  return QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper() ==
         QString::fromUtf8(upperText);
}

} // namespace

AppWatch::AppWatch(Kind kind, std::function<void()> raise)
    : kind_(kind), raise_(std::move(raise)), exits_([this] {
        if (interval_ > 0) // a watch armed with 0 never ticks
          tick();
      }) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

AppWatch::~AppWatch() {
  *alive_ = false;
}

void AppWatch::arm(const QString &appPath, int32_t checkTime) {
  interval_ = checkTime;
  tag_ = appPath.toUpper();
  tagBytes_ = tag_.toUtf8();
  tagAscii_ = isAscii(std::string_view(tagBytes_.constData(), size_t(tagBytes_.size())));
  // The system keeps a process name of at most 15 bytes, cut without regard to
  // character boundaries; the watched name is cut the same way to compare.
  shortName_ = FileNamePart(tag_).toUtf8().left(kProcessNameBytes);
  enabled_ = true;
  timer_.stop();
  exits_.clear();
  // Which processes count is decided now, from what this process runs: a host
  // that started the program sees it among its descendants; one that started
  // nothing (or whose programs have all ended) cannot, and looks for the
  // user's processes of that exact path. The answer holds until the next arm,
  // so that the end of the host's last program never widens the watch to
  // strangers, and a program the host starts later never narrows it.
  Found found;
  scan(false, found, true);
  if (kind_ == Kind::End && interval_ > 0)
    watchExits(found);
  if (interval_ > 0)
    timer_.start(interval_); // the first tick comes one interval after arming
}

void AppWatch::disable() {
  enabled_ = false;
  timer_.stop();
  exits_.clear();
}

bool AppWatch::matchesPath(std::string_view executable) const {
  return equalsUpper(executable, tagBytes_, tagAscii_);
}

bool AppWatch::matches(std::string_view executable, std::string_view name) const {
  if (matchesPath(executable))
    return true;
  return !shortName_.isEmpty() && equalsUpper(name, shortName_, tagAscii_);
}

void AppWatch::watchExits(Found &found) {
  // The matching processes first: at most ProcessExits::kMaxWatched are watched.
  found.running.insert(found.running.end(), found.related.begin(), found.related.end());
  exits_.watch(found.running);
}

AppWatch::ScanEnd AppWatch::scan(bool pump, Found &found, bool arming) {
  const std::shared_ptr<bool> alive = alive_;
  auto between = [&alive] {
    QCoreApplication::processEvents();
    return *alive;
  };
  // First the parents of every process (the whole list, once), then the
  // names of the processes that count.
  ProcessScan processes;
  ProcessTree tree;
  if (!tree.read(processes, pump ? std::function<bool()>(between) : nullptr) && !*alive)
    return ScanEnd::Released; // the control went away while events ran
  tree.markDescendantsOf(int32_t(getpid()));
  if (arming)
    sameUser_ = !tree.hasLiveDescendant();
  const uid_t user = getuid(), effectiveUser = geteuid();
  ProcessReader reader(processes.procFd());
  char id[16];
  for (const ProcessTree::Node &node : tree.nodes()) {
    // Compared against the tag and scope as they are now: a handler run by
    // the pump may have re-armed this watch.
    if (!node.descendant && (!sameUser_ || node.ended))
      continue;
    const std::string_view name = node.kernelName();
    if (node.ended) {
      // A descendant that has ended and is not yet reaped never runs. At arm,
      // one of the watched program makes its pidfd readable at once, so its
      // end is learned without waiting for the first tick.
      if (arming && matches(name, name))
        found.related.push_back(node.pid);
      continue;
    }
    snprintf(id, sizeof id, "%d", node.pid);
    std::string_view executable = reader.executable(id);
    if (node.descendant) {
      // A descendant that does not match may be a launcher that waits for
      // the watched program (or starts it after this scan): its end is
      // watched too.
      (matches(executable.empty() ? name : executable, name) ? found.running : found.related)
          .push_back(node.pid);
    } else if (!executable.empty() && matchesPath(executable) &&
               (reader.ownedBy(id, user) ||
                (effectiveUser != user && reader.ownedBy(id, effectiveUser)))) {
      found.running.push_back(node.pid);
    }
    if (pump && !between())
      return ScanEnd::Released;
  }
  return ScanEnd::Done;
}

void AppWatch::tick() {
  if (!enabled_)
    return;
  if (scanning_) {
    // Reached from the pump of a walk under way (an exit reported meanwhile):
    // that walk looks once more when it is through.
    rescanWanted_ = true;
    return;
  }
  Found found;
  do {
    rescanWanted_ = false;
    scanning_ = true;
    found = Found();
    if (scan(true, found, false) == ScanEnd::Released)
      return; // the control went away while events ran
    scanning_ = false;
  } while (rescanWanted_ && enabled_);
  const bool seen = !found.running.empty();
  const bool raise = kind_ == Kind::End ? !seen : seen;
  if (!enabled_)
    return;
  if (!raise) {
    if (kind_ == Kind::End && interval_ > 0)
      watchExits(found); // the ones found now, for an end learned at once
    return;
  }
  disable(); // before the event, so that its handler may arm the watch again
  raise_();
}

} // namespace kestrum::tellurix
