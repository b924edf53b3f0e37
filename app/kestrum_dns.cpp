// kestrum-dns: the bundled resolver for the external-resolver slot. Reads
// the analyser's command file, looks up the logs' numeric client addresses
// in parallel and writes the analyser's DNS cache file.

#include "dns/ResolverRun.h"
#include "platform/CommandLineOptions.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

using namespace kestrum::dns;

namespace {

// Turns the resolver's command line into RunSettings and hands them to RunResolver, whose status
// becomes the exit code. The arguments first go through windowsForms, so the "/G" and "/T" forms
// are parsed as --config and --threads, and then through ParseCommandLine. A status from
// AnswerCommandLine ends the run before any Qt application exists. Each numeric option is
// range-checked by number, and a value out of range ends the run with the usage text and status 2.
// RunResolver reports through two callbacks: plain lines go to stdout, and messages go to stderr
// with the program's prefix.
const char kUsage[] =
    "Usage: kestrum-dns [/G FILE] [/T N] [--server HOST[:PORT]] [--timeout MS] [--tries N]\n"
    "Reads the analyser's command file, looks up the logs' numeric client addresses\n"
    "in parallel and writes the analyser's DNS cache file.\n"
    "\n"
    "Options:\n"
    "  -g, --config FILE, /G FILE   the analyser's command file (default analog.cfg)\n"
    "  -t, --threads N, /T N        look-ups in flight at a time, 1-1000 (default 20)\n"
    "  --server HOST[:PORT]         ask this name server instead of the system's\n"
    "  --timeout MS                 first wait for an answer in milliseconds (default 2000)\n"
    "  --tries N                    tries per address (default 2)\n"
    "  --help                       show this help and exit\n"
    "  --version                    show the program's version and exit\n";

int usage(const QString &why) {
  // Prints the reason first and the whole usage text after it; status 2 marks a bad command line.
  std::fprintf(stderr, "kestrum-dns: %s\n%s", qUtf8Printable(why), kUsage);
  return 2;
}

std::optional<int> number(const QString &text, int low, int high) {
  bool ok = false;
  // toInt leaves ok false for text that is not a whole number, such as "20x", so such text is
  // rejected like an out-of-range value.
  const int value = text.toInt(&ok);
  // Both bounds are inclusive: with 1 and 1000, "1000" is accepted, while "0" and "1001" give
  // nullopt.
  if (!ok || value < low || value > high)
    return std::nullopt;
  return value;
}

void printLine(FILE *stream, const QString &line) {
  std::fprintf(stream, "%s\n", qUtf8Printable(line));
  // Flushing after each line makes it appear as soon as it is written, even when the stream is a
  // pipe or a file.
  std::fflush(stream);
}

// The resolver's options; the Windows forms "/G FILE" and "/T N" are
// --config and --threads (see windowsForms).
const kestrum::CommandLineDeclaration kCommandLine = {
    {},
    {{"config", "FILE", "the analyser's command file (default analog.cfg)", 'g'},
     {"threads", "N", "look-ups in flight at a time, 1-1000 (default 20)", 't'},
     {"server", "HOST[:PORT]", "ask this name server instead of the system's"},
     {"timeout", "MS", "first wait for an answer in milliseconds (default 2000)"},
     {"tries", "N", "tries per address (default 2)"}}};

// The arguments with "/G" and "/T" (in either case) written as --config
// and --threads, as the external-resolver slot passes them.
QStringList windowsForms(QStringList args) {
  for (QString &arg : args) {
    // Words after "--" are left as they are, so a word "/G" placed after it is not rewritten.
    if (arg == QLatin1String("--"))
      break;
    // Only a whole word is matched, as "/g", "/G", "/t" or "/T"; a word like "/Gfile" stays as it
    // is.
    if (arg.compare(QLatin1String("/g"), Qt::CaseInsensitive) == 0)
      arg = QStringLiteral("--config");
    else if (arg.compare(QLatin1String("/t"), Qt::CaseInsensitive) == 0)
      arg = QStringLiteral("--threads");
  }
  return args;
}

} // namespace

int main(int argc, char *argv[]) {
  const kestrum::ParsedCommandLine args =
      kestrum::ParseCommandLine(kCommandLine, windowsForms(kestrum::ProgramArguments(argc, argv)));
  if (const auto status =
          kestrum::AnswerCommandLine(args, "kestrum-dns", QString::fromLatin1(kUsage)))
    return *status;
  QCoreApplication app(argc, argv);
  RunSettings settings;
  // Options that are not set keep the defaults that RunSettings gives them.
  if (args.isSet("config"))
    settings.configFile = args.value("config");
  if (args.isSet("threads")) {
    const auto n = number(args.value("threads"), 1, 1000);
    if (!n)
      return usage(QStringLiteral("the number of look-ups in flight must be 1 to 1000"));
    settings.resolver.inFlight = *n;
  }
  if (args.isSet("server"))
    settings.resolver.server = args.value("server");
  if (args.isSet("timeout")) {
    const auto n = number(args.value("timeout"), 1, 600000);
    if (!n)
      return usage(QStringLiteral("--timeout takes milliseconds, 1 to 600000"));
    settings.resolver.timeoutMs = *n;
  }
  if (args.isSet("tries")) {
    const auto n = number(args.value("tries"), 1, 20);
    if (!n)
      return usage(QStringLiteral("--tries takes 1 to 20"));
    settings.resolver.tries = *n;
  }
  return RunResolver(settings, {[](const QString &line) { printLine(stdout, line); },
                                [](const QString &line) {
                                  printLine(stderr, QStringLiteral("kestrum-dns: ") + line);
                                }});
}
