/*
 * Keeps a text cache of reverse look-ups with one "MINUTES ADDRESS NAME" line per address, where
 * "*" is the name of an address that got none. read loads every raw line and collects the
 * addresses whose lines are still fresh. writeMerged then writes the raw lines back, leaving out
 * those of the newly resolved addresses, and adds a new line for each of them. All writes go
 * through a replacing file that is committed only when every write succeeded.
 */
#include "dns/DnsCacheFile.h"

#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cstdlib>

namespace kestrum::dns {

namespace {

constexpr long long kMinutesInWeek = 7 * 24 * 60;
// The analyser writes a line only when address and name together stay
// below this length, so that it can read it back.
constexpr size_t kMaxAddressAndName = 240;

// Names that are empty, hold a space, a control character or DEL, or would make the line too long
// are written as "*" instead.
bool writableName(const std::string &address, const std::string &name) {
  if (name.empty() || address.size() + name.size() >= kMaxAddressAndName)
    return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7f)
      return false;
  return true;
}

} // namespace

bool ParseCacheLine(const std::string &line, CacheLine &entry) {
  if (line.size() >= 255)
    return false;
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ')
      ++i;
    if (i >= line.size())
      break;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ')
      ++i;
    words.push_back(line.substr(start, i - start));
  }
  if (words.size() != 3 || !std::isdigit(static_cast<unsigned char>(words[0][0])))
    return false;
  entry.minutes = std::strtoll(words[0].c_str(), nullptr, 10);
  if (entry.minutes <= 0)
    return false;
  entry.address = words[1];
  entry.name = words[2];
  return true;
}

bool IsFresh(const CacheLine &entry, long long nowMinutes, long long goodHours,
             long long badHours) {
  // Entries named "*" age out after badHours and all others after goodHours; stamps up to a week
  // ahead of now also count as fresh. With now at 10000 and 24 good hours, the oldest fresh stamp
  // is 10000 - 1440 = 8560.
  const long long hours = entry.name == "*" ? badHours : goodHours;
  const long long oldest = nowMinutes > hours * 60 ? nowMinutes - hours * 60 : 0;
  return entry.minutes >= oldest && entry.minutes <= nowMinutes + kMinutesInWeek;
}

bool DnsCacheFile::read(const QString &path, long long nowMinutes, long long goodHours,
                        long long badHours, QString &error) {
  lines_.clear();
  fresh_.clear();
  QFile file(path);
  // A missing file counts as an empty cache, not as an error.
  if (!file.exists())
    return true;
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read the DNS cache %1: %2").arg(path, file.errorString());
    return false;
  }
  const QByteArray bytes = file.readAll();
  CacheLine entry;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0)
      end = bytes.size();
    std::string line(bytes.constData() + start, static_cast<size_t>(end - start));
    start = end + 1;
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
      text.pop_back();
    if (ParseCacheLine(text, entry) && IsFresh(entry, nowMinutes, goodHours, badHours))
      fresh_.insert(entry.address);
    // Raw lines are kept, '\r' and unparsable ones included, so writeMerged can copy them back
    // unchanged.
    lines_.push_back(std::move(line));
  }
  return true;
}

bool DnsCacheFile::writeMerged(const QString &path, const std::vector<std::string> &addresses,
                               const std::vector<std::string> &names, long long minutes,
                               QString &error) const {
  const std::unordered_set<std::string> replaced(addresses.begin(), addresses.end());
  // Never written in place: a cut-off write would lose the entries.
  WriteOptions options;
  options.mayWriteInPlace = false;
  ReplacingFile file(path, options);
  Result result = file.open();
  CacheLine entry;
  std::string out;
  for (auto line = lines_.begin(); result.ok() && line != lines_.end(); ++line) {
    std::string text = *line;
    if (!text.empty() && text.back() == '\r')
      text.pop_back();
    if (ParseCacheLine(text, entry) && replaced.count(entry.address))
      continue;
    out = *line;
    out += '\n';
    result = file.write(out.data(), static_cast<qint64>(out.size()));
  }
  const std::string stamp = std::to_string(minutes);
  for (size_t i = 0; result.ok() && i < addresses.size(); ++i) {
    // names must hold at least as many entries as addresses; they are matched by index.
    const std::string &name = writableName(addresses[i], names[i]) ? names[i] : "*";
    out = stamp + ' ' + addresses[i] + ' ' + name + '\n';
    result = file.write(out.data(), static_cast<qint64>(out.size()));
  }
  if (result.ok())
    result = file.commit();
  if (!result.ok())
    error = result.error;
  return result.ok();
}

} // namespace kestrum::dns
