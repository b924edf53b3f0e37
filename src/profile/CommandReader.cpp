#include "CommandReader.h"

#include "platform/Ansi.h"
#include "platform/FileIO.h"

#include <QDir>
#include <QFileInfo>

namespace kestrum {
namespace {

bool isBlank(QChar c) {
  return c == u' ' || c == u'\t';
}

// Splits a command line into its words; a word starting with '"', '\'' or
// '(' runs to the matching close. Returns false when an enclosure is never
// closed. A '#' outside an enclosure starts the trailing comment.
bool splitWords(const QString &text, QStringList &words) {
  const qsizetype n = text.size();
  qsizetype pos = 0;
  while (pos < n) {
    while (pos < n && isBlank(text[pos]))
      ++pos;
    if (pos >= n || text[pos] == u'#')
      break;
    const QChar c = text[pos];
    if (!words.isEmpty() && (c == u'"' || c == u'\'' || c == u'(')) {
      const QChar close = c == u'(' ? QChar(u')') : c;
      const qsizetype end = text.indexOf(close, pos + 1);
      if (end < 0)
        return false;
      words.append(text.mid(pos + 1, end - pos - 1));
      pos = end + 1;
      continue;
    }
    const qsizetype start = pos;
    while (pos < n && !isBlank(text[pos]) && text[pos] != u'#')
      ++pos;
    words.append(text.mid(start, pos - start));
  }
  return true;
}

CommandLine readLine(const QString &joined, const QString &file, int line) {
  CommandLine out;
  out.file = file;
  out.line = line;
  out.text = joined.trimmed();
  if (out.text.startsWith(u'#')) {
    out.kind = CommandLine::Comment;
    out.text = joined;
    return out;
  }
  if (joined.size() > kMaxCommandLineLength) {
    out.kind = CommandLine::Unread;
    out.problem = QStringLiteral("longer than the analyser's %1 characters (%2)")
                      .arg(kMaxCommandLineLength)
                      .arg(joined.size());
    return out;
  }
  QStringList words;
  if (!splitWords(out.text, words)) {
    out.kind = CommandLine::Unread;
    out.problem = QStringLiteral("a quote or parenthesis is not closed");
    return out;
  }
  out.name = words.takeFirst().toUpper();
  out.arguments = words;
  return out;
}

class Reader {
public:
  explicit Reader(CommandFile &out) : out_(out) {}

  // Why reading stopped as a whole (a limit of the read reached); empty
  // while it goes on.
  const Result &stopped() const { return stopped_; }

  // from: the CONFIGFILE line that names path; none for the file read first.
  Result readFile(const QString &path, int depth, const CommandLine *from = nullptr) {
    if (Result r = checkRegularFile(path, false); !r.ok())
      return r;
    const qint64 size = QFileInfo(path).size();
    if (size > kMaxCommandFileSize)
      return Result::failure(
          QStringLiteral("%1 is larger than %2 MiB: not an analyser command file")
              .arg(path)
              .arg(kMaxCommandFileSize >> 20));
    if (filesOpened_ >= kMaxFilesPerRead)
      return stop(path, from, QStringLiteral("more than %1 files opened").arg(kMaxFilesPerRead));
    if (size > kMaxBytesPerRead - bytesRead_)
      return stop(path, from, tooManyBytes());
    ++filesOpened_;
    QByteArray bytes;
    if (Result r = readSmallFile(path, kMaxCommandFileSize, bytes); !r.ok())
      return r;
    bytesRead_ += bytes.size(); // the file may have grown since its size was taken
    if (bytesRead_ > kMaxBytesPerRead)
      return stop(path, from, tooManyBytes());
    if (bytes.contains('\0'))
      return Result::failure(
          QStringLiteral("%1 is a binary file, not an analyser command file").arg(path));
    const QString text = fromAnsi(bytes);
    bytes = QByteArray(); // not kept while the includes are read
    open_.append(QFileInfo(path).canonicalFilePath());
    readText(text, path, depth);
    open_.removeLast();
    return stopped_;
  }

  void readText(const QString &text, const QString &file, int depth) {
    qsizetype pos = 0;
    int number = 0;
    // The next physical line, without its LF or CR LF; none after the last
    // line end.
    const auto nextLine = [&](QString &line) {
      if (pos >= text.size())
        return false;
      qsizetype end = text.indexOf(u'\n', pos);
      if (end < 0)
        end = text.size();
      line = text.mid(pos, end - pos);
      pos = end + 1;
      ++number;
      if (line.endsWith(u'\r'))
        line.chop(1);
      return true;
    };
    QString joined;
    while (stopped_.ok() && nextLine(joined)) {
      const int first = number;
      if (joined.trimmed().isEmpty()) {
        ++out_.blankLines;
        continue;
      }
      // A trailing backslash joins the next line, unless the line is a
      // comment. Only the blanks not passed yet are looked at for its first
      // character, so a long run of continuations is read in linear time.
      qsizetype lead = 0; // the first non-blank character
      const auto passBlanks = [&] {
        while (lead < joined.size() && joined[lead].isSpace())
          ++lead;
      };
      passBlanks();
      QString next;
      while (lead < joined.size() && joined[lead] != u'#' && joined.endsWith(u'\\') &&
             nextLine(next)) {
        joined.chop(1);
        joined += next;
        passBlanks();
      }
      if (lead == joined.size()) { // a lone backslash joined to a blank line
        ++out_.blankLines;
        continue;
      }
      CommandLine line = readLine(joined, file, first);
      if (line.kind == CommandLine::Unread)
        out_.problems.append({file, first, line.problem});
      if (line.kind == CommandLine::Command && line.name == QLatin1String("CONFIGFILE") &&
          line.arguments.size() == 1)
        include(line, depth);
      else if (out_.lines.size() >= kMaxLinesPerRead)
        stopAtLine(file, first);
      else
        out_.lines.append(line);
    }
  }

private:
  void include(CommandLine line, int depth) {
    const QString name = line.arguments[0];
    const QString path =
        QDir::isAbsolutePath(name) ? name : QFileInfo(line.file).absoluteDir().filePath(name);
    QString why;
    bool keep = true;
    if (open_.contains(QFileInfo(path).canonicalFilePath())) {
      why = QStringLiteral("CONFIGFILE %1 includes a file that is being read already (a loop): "
                           "not followed")
                .arg(name);
      keep = false;
    } else if (depth + 1 > kMaxIncludeDepth) {
      why = QStringLiteral("CONFIGFILE %1 is nested more than %2 deep: not followed")
                .arg(name)
                .arg(kMaxIncludeDepth);
    } else if (Result r = readFile(path, depth + 1, &line); !stopped_.ok()) {
      return;
    } else if (!r.ok()) {
      why = QStringLiteral("CONFIGFILE %1 cannot be read: %2").arg(name, r.error);
    } else {
      ++out_.includedFiles;
      return;
    }
    out_.problems.append({line.file, line.line, why});
    if (keep) {
      line.kind = CommandLine::Unread;
      line.problem = why;
      out_.lines.append(line);
    }
  }

  static QString tooManyBytes() {
    return QStringLiteral("more than %1 MiB read").arg(kMaxBytesPerRead >> 20);
  }

  Result stop(const QString &path, const CommandLine *from, const QString &limit) {
    const QString where =
        from ? QStringLiteral(" (included from %1:%2)").arg(from->file).arg(from->line) : QString();
    stopped_ = Result::failure(
        QStringLiteral("CONFIGFILE includes stop at %1%2: %3").arg(path, where, limit));
    return stopped_;
  }

  void stopAtLine(const QString &file, int line) {
    stopped_ = Result::failure(
        QStringLiteral("Reading stops at %1:%2: more than %3 lines (the file and its CONFIGFILE "
                       "includes together)")
            .arg(file)
            .arg(line)
            .arg(kMaxLinesPerRead));
  }

  CommandFile &out_;
  QStringList open_; // the files being read, outermost first
  int filesOpened_ = 0;
  qint64 bytesRead_ = 0;
  Result stopped_;
};

} // namespace

Result ReadCommandFile(const QString &path, CommandFile &out) {
  CommandFile read;
  if (Result r = Reader(read).readFile(path, 0); !r.ok())
    return r;
  out = std::move(read);
  return Result::success();
}

Result ReadCommandText(const QString &text, const QString &fileName, CommandFile &out) {
  CommandFile read;
  Reader reader(read);
  reader.readText(text, fileName, 0);
  if (!reader.stopped().ok())
    return reader.stopped();
  out = std::move(read);
  return Result::success();
}

} // namespace kestrum
