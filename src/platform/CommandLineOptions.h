#pragma once

// The command-line layer of the programs: a program (or one kestrum-cli
// command) declares its options and arguments once; the same declaration
// parses the arguments and gives the synopsis of its usage.
//
// The rules, the same for every program:
// - options may stand anywhere among the arguments;
// - "--name=value" and "--name value" are the same; "-x value" for a
//   declared one-letter name;
// - "--" ends the options: every argument after it is an argument, also
//   one that starts with a dash;
// - a word that starts with a dash followed by no letter ("-1", "-00-01",
//   "-") is an argument, so negative numbers and relative dates need no "--";
// - "--help" and "--version" (before any "--") win over everything else;
// - an option with extraValues (--period N [FD FM FY TD TM TY]) takes that
//   many more values exactly when that many more arguments follow and none
//   of them starts with "--"; otherwise it takes its one value.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrum {

struct OptionDeclaration {
  const char *name;                // "template" for --template
  const char *valueName = nullptr; // "NAME" when the option takes a value
  const char *description = "";
  char shortName = 0; // 'g' for -g, or none
  // Further values taken after the value (see the rules above), and their
  // names in the synopsis ("FD FM FY TD TM TY").
  int extraValues = 0;
  const char *extraValuesName = nullptr;
  // The option is the other choice of the option declared before it: the
  // synopsis shows "[--template NAME | --empty]" and the two exclude each other.
  bool orPrevious = false;
};

enum class Arity { One, Optional, OneOrMore, Any };

struct ArgumentDeclaration {
  const char *name; // "PROFILE": what "missing argument" names
  Arity arity = Arity::One;
  const char *synopsis = nullptr; // the synopsis shows this instead, when set
};

struct CommandLineDeclaration {
  std::vector<ArgumentDeclaration> arguments;
  std::vector<OptionDeclaration> options;
};

class ParsedCommandLine {
public:
  bool helpRequested() const { return help_; }
  bool versionRequested() const { return version_; }
  // The one-line reason of a usage error ("unknown option --bogus",
  // "missing argument PROFILE", "unexpected argument x"); empty when the
  // arguments fit the declaration.
  const QString &error() const { return error_; }
  bool ok() const { return error_.isEmpty(); }

  bool isSet(const char *option) const { return values_.contains(QLatin1String(option)); }
  // The value of the option's last use; empty when it was not given.
  QString value(const char *option) const { return values(option).value(0); }
  // The value and the extra values of the option's last use.
  QStringList values(const char *option) const { return values_.value(QLatin1String(option)); }
  // The arguments that are not options, in their order.
  const QStringList &arguments() const { return arguments_; }

private:
  friend ParsedCommandLine ParseCommandLine(const CommandLineDeclaration &, const QStringList &);
  bool help_ = false;
  bool version_ = false;
  QString error_;
  QHash<QString, QStringList> values_;
  QStringList arguments_;
};

// Parses arguments (without the program name) against the declaration.
ParsedCommandLine ParseCommandLine(const CommandLineDeclaration &declaration,
                                   const QStringList &arguments);

// The arguments after the program name, read as QCoreApplication reads
// them; for parsing before any application object exists.
QStringList ProgramArguments(int argc, char **argv);

// "PROFILE [--offline] [--period N [FD FM FY TD TM TY]]": the arguments,
// then the options in their declared order.
QString Synopsis(const CommandLineDeclaration &declaration);

// One "  --name VALUE   description" line per option (the descriptions
// aligned); empty without options.
QString OptionList(const CommandLineDeclaration &declaration);

// What a program does first: --help prints usage on standard output,
// --version "PROGRAM VERSION"; both answer 0. A usage error prints
// "PROGRAM: reason" and the usage on standard error and answers 2.
// Otherwise answers nothing and the program goes on.
std::optional<int> AnswerCommandLine(const ParsedCommandLine &parsed, const char *program,
                                     const QString &usage);

} // namespace kestrum
