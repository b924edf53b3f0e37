/*
 * Parses a declared set of options and positional arguments, prints their synopsis and option
 * list, and turns the outcome into an exit code. ParseCommandLine first looks for --help or
 * --version ahead of any "--". sortWords then resolves short names, values and extra values into
 * one "--name=value" word per use. A QCommandLineParser declared from the same table parses those
 * words, with every argument placed after "--". Exclusive pairs and argument counts are checked
 * afterwards, and values are collected even when one of those checks set an error.
 */
#include "platform/CommandLineOptions.h"

#include "platform/ProgramInfo.h"

#include <QCommandLineParser>

#include <cstdio>

namespace kestrum {
namespace {

const QLatin1String kEndOfOptions("--");

QString longForm(const OptionDeclaration &option) {
  return QLatin1String("--") + QLatin1String(option.name);
}

// A word that names an option: "--name", "--name=value" or "-x" with x a
// letter. Other words starting with a dash ("-1", "-00-01", "-") are
// arguments.
bool looksLikeOption(const QString &word) {
  // A bare "--" is not an option here; sortWords treats it as the end of options before asking.
  if (word.startsWith(kEndOfOptions))
    return word.size() > 2;
  return word.size() >= 2 && word[0] == QLatin1Char('-') && word[1].isLetter();
}

const OptionDeclaration *findOption(const CommandLineDeclaration &declaration, const QString &name,
                                    bool isShort) {
  for (const OptionDeclaration &option : declaration.options) {
    // A short word is looked up whole after its dash, so "-vq" matches no single-letter shortName
    // and is unknown.
    if (isShort ? (option.shortName != 0 && name == QLatin1Char(option.shortName))
                : name == QLatin1String(option.name))
      return &option;
  }
  return nullptr;
}

// The option words and their values as "--name=value" (or "--name") in
// their order, and the arguments; or the reason they do not fit.
struct SortedWords {
  QStringList options;
  QHash<QString, QStringList> extraValues; // of each option's last use
  QStringList arguments;
  QString error;
};

// Stops at the first error and returns the words sorted so far. A value comes from "=value" or,
// failing that, from the next word, whatever that word looks like: "--out -x" gives out the value
// "-x".
SortedWords sortWords(const CommandLineDeclaration &declaration, const QStringList &words) {
  SortedWords sorted;
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString &word = words[i];
    if (word == kEndOfOptions) {
      sorted.arguments += words.mid(i + 1);
      break;
    }
    if (!looksLikeOption(word)) {
      sorted.arguments << word;
      continue;
    }
    // Any word reaching here that does not start with "--" is a short option, and a short option
    // never splits at "=".
    const bool isShort = !word.startsWith(kEndOfOptions);
    const qsizetype equals = isShort ? -1 : word.indexOf(QLatin1Char('='));
    const QString written = equals < 0 ? word : word.left(equals);
    const OptionDeclaration *option =
        findOption(declaration, isShort ? word.mid(1) : written.mid(2), isShort);
    if (!option) {
      sorted.error = QStringLiteral("unknown option %1").arg(written);
      return sorted;
    }
    const QString name = QLatin1String(option->name);
    if (!option->valueName) {
      if (equals >= 0) {
        sorted.error = QStringLiteral("%1 takes no value").arg(written);
        return sorted;
      }
      sorted.options << longForm(*option);
      continue;
    }
    QString value;
    if (equals >= 0) {
      value = word.mid(equals + 1);
    } else if (i + 1 < words.size()) {
      value = words[++i];
    } else {
      sorted.error = QStringLiteral("%1 needs a value").arg(written);
      return sorted;
    }
    sorted.options << longForm(*option) + QLatin1Char('=') + value;
    QStringList extra;
    // Extra values are all or nothing. With two declared, "--range a b c" takes a as the value and
    // b and c as extras. If fewer words follow, or one of them starts with "--", none are taken
    // and the loop goes on to handle those words.
    if (option->extraValues > 0 && i + option->extraValues < words.size()) {
      extra = words.mid(i + 1, option->extraValues);
      if (std::any_of(extra.cbegin(), extra.cend(),
                      [](const QString &w) { return w.startsWith(kEndOfOptions); }))
        extra.clear();
    }
    i += extra.size();
    // Inserting replaces the extras of an earlier use, so only the last use's extras survive.
    sorted.extraValues.insert(name, extra);
  }
  return sorted;
}

// The two options of an "A | B" choice given together.
QString exclusionError(const CommandLineDeclaration &declaration,
                       const QCommandLineParser &parser) {
  // Only an option and the one declared just before it can exclude each other, so orPrevious on
  // the first option is never checked.
  for (size_t i = 1; i < declaration.options.size(); ++i) {
    const OptionDeclaration &option = declaration.options[i];
    const OptionDeclaration &previous = declaration.options[i - 1];
    if (option.orPrevious && parser.isSet(QLatin1String(option.name)) &&
        parser.isSet(QLatin1String(previous.name)))
      return QStringLiteral("%1 and %2 exclude each other")
          .arg(longForm(previous), longForm(option));
  }
  return {};
}

// Deals the arguments out to the declared ones: the first that none is
// left for is missing, those left over are unexpected.
QString argumentError(const CommandLineDeclaration &declaration, const QStringList &arguments) {
  // Declared One, Optional and Any given 4 arguments take 1, 1 and 2. Declared One and Optional
  // given 3 leave the third unexpected. OneOrMore takes everything that remains, so any One
  // declared after it reports missing.
  qsizetype next = 0;
  for (const ArgumentDeclaration &argument : declaration.arguments) {
    const qsizetype left = arguments.size() - next;
    switch (argument.arity) {
    case Arity::One:
    case Arity::OneOrMore:
      if (left == 0)
        return QStringLiteral("missing argument %1").arg(QLatin1String(argument.name));
      next += argument.arity == Arity::One ? 1 : left;
      break;
    case Arity::Optional: next += std::min<qsizetype>(left, 1); break;
    case Arity::Any: next += left; break;
    }
  }
  if (next < arguments.size())
    return QStringLiteral("unexpected argument %1").arg(arguments[next]);
  return {};
}

// The parser for the declaration, its options given by name alone.
void declareOptions(const CommandLineDeclaration &declaration, QCommandLineParser &parser) {
  // Only long names are declared, because sortWords has already turned every short form into its
  // long name.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOption(QCommandLineOption(QStringLiteral("help"), QStringLiteral("show this help")));
  parser.addOption(
      QCommandLineOption(QStringLiteral("version"), QStringLiteral("show the version")));
  for (const OptionDeclaration &option : declaration.options) {
    QCommandLineOption qtOption(QLatin1String(option.name), QString::fromUtf8(option.description));
    if (option.valueName)
      qtOption.setValueName(QLatin1String(option.valueName));
    parser.addOption(qtOption);
  }
  for (const ArgumentDeclaration &argument : declaration.arguments)
    parser.addPositionalArgument(QLatin1String(argument.name), QString());
}

} // namespace

ParsedCommandLine ParseCommandLine(const CommandLineDeclaration &declaration,
                                   const QStringList &arguments) {
  ParsedCommandLine parsed;
  // Only words before "--" count, and the first --help or --version wins before any other
  // checking, so "--bogus --help" still shows help.
  for (const QString &word : arguments) {
    if (word == kEndOfOptions)
      break;
    parsed.help_ = word == QLatin1String("--help");
    parsed.version_ = word == QLatin1String("--version");
    if (parsed.help_ || parsed.version_)
      return parsed;
  }

  const SortedWords sorted = sortWords(declaration, arguments);
  if (!sorted.error.isEmpty()) {
    parsed.error_ = sorted.error;
    return parsed;
  }
  // The sorted words leave the parser nothing to guess: each option with
  // its value in one word, then the arguments after "--".
  QCommandLineParser parser;
  declareOptions(declaration, parser);
  // The leading empty string fills the program-name slot that QCommandLineParser::parse skips.
  if (!parser.parse(QStringList{QString()} + sorted.options + QStringList{kEndOfOptions} +
                    sorted.arguments)) {
    parsed.error_ = parser.errorText();
    return parsed;
  }
  // An exclusion error is reported in preference to an argument error.
  parsed.error_ = exclusionError(declaration, parser);
  if (parsed.error_.isEmpty())
    parsed.error_ = argumentError(declaration, parser.positionalArguments());
  for (const OptionDeclaration &option : declaration.options) {
    const QString name = QLatin1String(option.name);
    if (!parser.isSet(name))
      continue;
    QStringList values;
    // The parser's value is the one from the last use, followed by that use's extras. Options that
    // take no value are stored with an empty list.
    if (option.valueName)
      values << parser.value(name) << sorted.extraValues.value(name);
    parsed.values_.insert(name, values);
  }
  parsed.arguments_ = parser.positionalArguments();
  return parsed;
}

QStringList ProgramArguments(int argc, char **argv) {
  QStringList arguments;
  // argv[0] is skipped, and each word is decoded from the local 8-bit encoding.
  for (int i = 1; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

QString Synopsis(const CommandLineDeclaration &declaration) {
  QStringList parts;
  for (const ArgumentDeclaration &argument : declaration.arguments) {
    if (argument.synopsis) {
      parts << QLatin1String(argument.synopsis);
      continue;
    }
    const QString name = QLatin1String(argument.name);
    switch (argument.arity) {
    case Arity::One: parts << name; break;
    case Arity::Optional: parts << QLatin1Char('[') + name + QLatin1Char(']'); break;
    case Arity::OneOrMore: parts << name + QLatin1String("..."); break;
    case Arity::Any: parts << QLatin1Char('[') + name + QLatin1String("...]"); break;
    }
  }
  for (const OptionDeclaration &option : declaration.options) {
    QString text = longForm(option);
    if (option.valueName)
      text += QLatin1Char(' ') + QLatin1String(option.valueName);
    if (option.extraValuesName)
      text += QLatin1String(" [") + QLatin1String(option.extraValuesName) + QLatin1Char(']');
    // An orPrevious option joins the bracket before it: "[--a X]" followed by "--b" gives "[--a X
    // | --b]".
    if (option.orPrevious && !parts.isEmpty() && parts.last().endsWith(QLatin1Char(']'))) {
      parts.last().insert(parts.last().size() - 1, QLatin1String(" | ") + text);
      continue;
    }
    parts << QLatin1Char('[') + text + QLatin1Char(']');
  }
  return parts.join(QLatin1Char(' '));
}

QString OptionList(const CommandLineDeclaration &declaration) {
  QStringList names;
  qsizetype width = 0;
  for (const OptionDeclaration &option : declaration.options) {
    QString name = longForm(option);
    if (option.shortName)
      name = QStringLiteral("-%1, %2").arg(QLatin1Char(option.shortName)).arg(name);
    if (option.valueName)
      name += QLatin1Char(' ') + QLatin1String(option.valueName);
    if (option.extraValuesName)
      name += QLatin1String(" [") + QLatin1String(option.extraValuesName) + QLatin1Char(']');
    width = std::max(width, name.size());
    names << name;
  }
  QString text;
  for (size_t i = 0; i < declaration.options.size(); ++i)
    text += QStringLiteral("  %1  %2\n")
                .arg(names[qsizetype(i)], -int(width))
                .arg(QString::fromUtf8(declaration.options[i].description));
  return text;
}

std::optional<int> AnswerCommandLine(const ParsedCommandLine &parsed, const char *program,
                                     const QString &usage) {
  // Help and version print and return 0. A parse error prints the program, the error and the usage
  // to stderr and returns 2. nullopt means the program carries on.
  if (parsed.helpRequested()) {
    std::fputs(qUtf8Printable(usage), stdout);
    return 0;
  }
  if (parsed.versionRequested()) {
    PrintVersion(program);
    return 0;
  }
  if (!parsed.ok()) {
    std::fprintf(stderr, "%s: %s\n%s", program, qUtf8Printable(parsed.error()),
                 qUtf8Printable(usage));
    return 2;
  }
  return std::nullopt;
}

} // namespace kestrum
