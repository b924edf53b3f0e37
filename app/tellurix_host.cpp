// tellurix-host: a command-line container for the Tellurix control. Creates
// the control by ProgID through the registry, as the main window does, and
// calls its members by name from the command line. One line of output per
// command; see kUsage for the commands.

#include "platform/Automation.h"
#include "platform/AutomationServer.h"
#include "platform/CommandLineOptions.h"
#include "platform/FileIO.h"
#include "platform/ProgramDir.h"
#include "platform/ProgramFolderSeeding.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace kestrum;

namespace {

// Runs a list of command words against one Tellurix control. main's loop consumes the words from
// left to right, and each command takes its own arguments from the front of the list.
// ensureControl creates the control on the first command that needs it, attaches a HostSite that
// reports run or design mode and a PrintingSink that prints each event, and then loads the
// control's properties from the --bag file or from their defaults. register and unregister work
// without a control. Member commands look the name up once through memberInfo and print a value,
// "ok", or "error N". A malformed or unknown command ends the run with the usage text and status
// 2, and a control that cannot be created ends it with status 1; otherwise the status is 0.
QTextStream &out() {
  static QTextStream stream(stdout);
  return stream;
}

void printLine(const QString &line) {
  out() << line << Qt::endl; // flushed, so events show as they come
}

const char kUsage[] =
    "Usage: tellurix-host [--design-mode] [--bag FILE] COMMAND...\n"
    "Creates the Tellurix control by its ProgID through the registry, as the main\n"
    "window does, and calls its members by name: one line of output per command.\n"
    "\n"
    "Commands:\n"
    "  register [LIB]       unregister [LIB]     (LIB: libtellurix.so beside this program)\n"
    "  dispid NAME          get NAME\n"
    "  let NAME VALUE       set NAME FILE        (FILE: an image, empty for no picture)\n"
    "  call NAME [ARG...]   (optional arguments are taken unless they name a command)\n"
    "  wait MS              save FILE\n"
    "\n"
    "Options:\n"
    "  --design-mode   host the control in design mode (run mode otherwise)\n"
    "  --bag FILE      load the control's properties from FILE, a property bag\n"
    "  --help          show this help and exit\n"
    "  --version       show the program's version and exit\n";

// The options, anywhere among the command words; a word that starts with
// a dash and no letter ("-1") is a word, so negative values need no "--".
const CommandLineDeclaration kCommandLine = {
    {{"COMMAND", Arity::OneOrMore}},
    {{"design-mode", nullptr, "host the control in design mode (run mode otherwise)"},
     {"bag", "FILE", "load the control's properties from FILE, a property bag"}}};

// A command without its arguments, or an unknown one: the reason, then the usage.
int usage(const QString &why) {
  std::fprintf(stderr, "tellurix-host: %s\n%s", qUtf8Printable(why), kUsage);
  return 2;
}

// register and call use this to stop taking optional arguments at the next command word, so a word
// listed here is not swallowed as their argument.
bool isCommand(const QString &word) {
  static const QStringList commands = {
      QStringLiteral("register"), QStringLiteral("unregister"), QStringLiteral("dispid"),
      QStringLiteral("get"),      QStringLiteral("let"),        QStringLiteral("set"),
      QStringLiteral("call"),     QStringLiteral("wait"),       QStringLiteral("save")};
  return commands.contains(word);
}

class HostSite : public Site {
public:
  explicit HostSite(bool designMode) : designMode_(designMode) {}
  // Run mode is reported to the control as user mode, so with --design-mode this answers false.
  bool AmbientUserMode() const override { return !designMode_; }
  // Property change notices are ignored, because this host keeps no copy of the control's
  // properties.
  void PropertyChanged(int32_t, const QString &) override {}

private:
  bool designMode_;
};

class PrintingSink : public EventSink {
public:
  explicit PrintingSink(Control &control) : control_(control) {}
  // An event the control has no name for is printed by its number; dispid 3, for example, prints
  // "event 3".
  void Invoke(int32_t eventDispid) override {
    const QString name = control_.GetEventName(eventDispid);
    printLine(QStringLiteral("event ") + (name.isEmpty() ? QString::number(eventDispid) : name));
  }

private:
  Control &control_;
};

// Loads the library like regsvr32 and runs one of its registration entry points.
int runRegistration(const QString &library, const char *entryPoint) {
  QString error;
  // Any error text goes to stderr, but the entry point's result is still printed as the command's
  // one line of output.
  const int32_t result = CallRegistrationEntry(library, entryPoint, &error);
  if (!error.isEmpty())
    fprintf(stderr, "tellurix-host: %s\n", qPrintable(error));
  printLine(QString::number(result));
  // Always 0, and main ignores it, so a failed registration does not end the run.
  return 0;
}

// Returns 0 and fills value. An empty file name gives a variant holding an empty PicturePtr,
// meaning no picture. The error codes below are returned without touching value.
int loadPicture(const QString &file, Variant &value) {
  if (file.isEmpty()) {
    value = Variant(PicturePtr());
    return 0;
  }
  if (!QFile::exists(file))
    return 53; // file not found
  QImage image;
  if (!image.load(file))
    return 481; // invalid picture
  // After conversion every scan line is an array of QRgb, so the rows can be copied word for word
  // whatever format the file had.
  image = image.convertToFormat(QImage::Format_ARGB32);
  auto picture = std::make_shared<Picture>();
  picture->width = image.width();
  picture->height = image.height();
  // For a 640 × 480 image this reserves 307200 entries. The product is taken in size_t rather than
  // int.
  picture->argb.reserve(size_t(image.width()) * size_t(image.height()));
  // The rows are copied top row first, so argb holds the pixels row after row, width values per
  // row.
  for (int y = 0; y < image.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    picture->argb.insert(picture->argb.end(), line, line + image.width());
  }
  value = Variant(PicturePtr(std::move(picture)));
  return 0;
}

void printError(int error) {
  printLine(QStringLiteral("error %1").arg(error));
}

} // namespace

int main(int argc, char **argv) {
  const ParsedCommandLine args = ParseCommandLine(kCommandLine, ProgramArguments(argc, argv));
  if (const auto status = AnswerCommandLine(args, "tellurix-host", QString::fromLatin1(kUsage)))
    return *status;
  // The about box, the tray icon and file icons need a graphical application;
  // without a display it runs offscreen (and shows no windows).
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The application is created after QT_QPA_PLATFORM may have been set, because the platform is
  // chosen when the application is made.
  QApplication app(argc, argv);
  QStringList words = args.arguments();
  const bool designMode = args.isSet("design-mode");
  std::optional<QString> bagFile;
  if (args.isSet("bag"))
    bagFile = args.value("bag");
  prepareProgramFolder();

  HostSite site(designMode);
  std::unique_ptr<Control> control;
  std::unique_ptr<PrintingSink> sink;
  // The control is created by the first command that needs it.
  auto ensureControl = [&]() -> bool {
    if (control)
      return true;
    QString why;
    // A null result means creation failed; why then holds the reason printed below, and the caller
    // stops with status 1.
    control = CreateControl(QString::fromLatin1(kTellurixProgId), &why);
    if (!control) {
      fprintf(stderr, "tellurix-host: cannot create %s: %s\n", kTellurixProgId, qPrintable(why));
      return false;
    }
    // The site is set and the sink advised before the properties load, so any event raised while
    // they load already reaches the sink.
    control->SetClientSite(&site);
    sink = std::make_unique<PrintingSink>(*control);
    control->Advise(sink.get());
    if (bagFile) {
      QFile file(*bagFile);
      PropertyBag bag;
      // At most 16 << 20 bytes, that is 16 MiB, of the bag file are read.
      if (file.open(QIODevice::ReadOnly))
        bag = PropertyBag::fromText(file.read(16 << 20));
      else
        fprintf(stderr, "tellurix-host: cannot read %s; the defaults apply\n",
                qPrintable(*bagFile));
      // An unreadable bag file still goes through ReadProperties, with an empty bag, and not
      // through InitProperties.
      control->ReadProperties(bag);
    } else {
      control->InitProperties();
    }
    // Both values start at 0 and are passed to Resize; nothing reads them afterwards.
    int width = 0, height = 0;
    control->Resize(width, height);
    return true;
  };
  // Needs an existing control. For an unknown name it returns GetIDsOfNames' error code and leaves
  // info untouched; otherwise it fills info through GetMemberInfo and returns 0.
  auto memberInfo = [&](const QString &name, MemberInfo &info) -> int {
    int32_t dispid = 0;
    if (const int error = control->GetIDsOfNames(name, dispid))
      return error;
    control->GetMemberInfo(dispid, info);
    return 0;
  };

  // The library beside this program.
  const QString defaultLibrary = withTrailingSlash(QCoreApplication::applicationDirPath()) +
                                 QLatin1String(kTellurixLibraryFile);
  // Each pass takes one command word, and each command removes its own arguments, so the next pass
  // starts at the next command.
  while (!words.isEmpty()) {
    const QString command = words.takeFirst();
    // Takes the next word whatever it is, even a command name, and returns false only when no
    // words are left.
    auto needArgument = [&](QString &value) {
      if (words.isEmpty())
        return false;
      value = words.takeFirst();
      return true;
    };

    if (command == QLatin1String("register") || command == QLatin1String("unregister")) {
      // The default library is kept unless the next word is not a command; with "register wait
      // 10", "wait" remains the next command.
      QString library = defaultLibrary;
      // A file name, as regsvr32 takes it: relative to the current folder
      // (dlopen would search the library path for a bare name).
      if (!words.isEmpty() && !isCommand(words.first()))
        library = QFileInfo(words.takeFirst()).absoluteFilePath();
      // The return value is ignored, so the loop goes on after a failed registration.
      runRegistration(library, command == QLatin1String("register") ? "DllRegisterServer"
                                                                    : "DllUnregisterServer");
      continue;
    }
    if (command == QLatin1String("wait")) {
      QString ms;
      if (!needArgument(ms))
        return usage(QStringLiteral("missing argument MS of wait"));
      if (!ensureControl())
        return 1;
      QEventLoop loop;
      // Non-numeric or negative text becomes 0. The local loop runs until the timer quits it, so
      // queued events and timers are handled meanwhile.
      QTimer::singleShot(std::max(0, ms.toInt()), &loop, &QEventLoop::quit);
      loop.exec();
      printLine(QStringLiteral("waited"));
      continue;
    }
    if (command == QLatin1String("save")) {
      QString file;
      if (!needArgument(file))
        return usage(QStringLiteral("missing argument FILE of save"));
      if (!ensureControl())
        return 1;
      PropertyBag bag;
      control->WriteProperties(bag);
      // Replaced whole or not at all; the reason of a failure goes to stderr.
      WriteOptions whole;
      whole.mayWriteInPlace = false;
      if (const Result r = writeFileAtomically(file, bag.toText(), whole); r.ok()) {
        printLine(QStringLiteral("ok"));
      } else {
        fprintf(stderr, "tellurix-host: %s\n", qPrintable(r.error));
        printError(75); // path/file access error
      }
      continue;
    }
    // Every word not handled above is either one of the member commands or rejected here with
    // status 2.
    if (!isCommand(command))
      return usage(QStringLiteral("unknown command \"%1\"").arg(command));

    QString name;
    if (!needArgument(name))
      return usage(QStringLiteral("missing argument NAME of %1").arg(command));
    if (!ensureControl())
      return 1;
    MemberInfo info;
    // The name is looked up once, before branching. A failure is kept in lookup, and each command
    // reports it in its own way.
    const int lookup = memberInfo(name, info);

    if (command == QLatin1String("dispid")) {
      if (lookup)
        printError(lookup);
      else
        printLine(QString::number(info.dispid));
    } else if (command == QLatin1String("get")) {
      std::vector<Variant> args;
      Variant result;
      // When the lookup has failed, its code is reported and the property is not read.
      const int error =
          lookup ? lookup : control->Invoke(info.dispid, InvokeKind::PropertyGet, args, &result);
      if (error)
        printError(error);
      else
        printLine(result.toDisplayString());
    } else if (command == QLatin1String("let") || command == QLatin1String("set")) {
      QString text;
      if (!needArgument(text))
        return usage(QStringLiteral("missing argument %1 of %2")
                         .arg(command == QLatin1String("set") ? QLatin1String("FILE")
                                                              : QLatin1String("VALUE"),
                              command));
      // The value argument has already been consumed, so after the error the next pass starts at
      // the following command.
      if (lookup) {
        printError(lookup);
        continue;
      }
      Variant value;
      int error = 0;
      // set loads a picture and assigns it as PropertySet. let converts the text to the member's
      // declared type before assigning it as PropertyLet.
      if (command == QLatin1String("set"))
        error = loadPicture(text, value);
      else if (Variant(text).convertTo(info.type, value) != 0)
        value = Variant(text); // the control answers: its assignment rules come first
      if (!error) {
        std::vector<Variant> args{value};
        error = control->Invoke(info.dispid,
                                command == QLatin1String("set") ? InvokeKind::PropertySet
                                                                : InvokeKind::PropertyLet,
                                args, nullptr);
      }
      if (error)
        printError(error);
      else
        printLine(QStringLiteral("ok"));
    } else { // call
      // Required arguments are always taken; optional ones unless they name a command.
      const size_t declared = lookup ? 0 : info.params.size();
      std::vector<Variant> args;
      int error = lookup;
      // No more words are taken than the member declares parameters, and none at all after a
      // failed lookup. With 1 required of 2 parameters and words "5 get X", "5" is taken and "get"
      // stops the loop.
      for (size_t i = 0; i < declared && !words.isEmpty(); ++i) {
        if (int(i) >= info.requiredParams && isCommand(words.first()))
          break;
        Variant value;
        const int converted = Variant(words.takeFirst()).convertTo(info.params[i], value);
        // Only the first conversion failure is kept, but the loop keeps consuming the declared
        // arguments.
        if (converted && !error)
          error = converted;
        args.push_back(value);
      }
      // This copy from before the call lets any argument that the call changed be printed
      // afterwards as an ARG line.
      const std::vector<Variant> before = args;
      Variant result;
      if (!error)
        error = control->Invoke(info.dispid, InvokeKind::Method, args, &result);
      if (error) {
        printError(error);
        continue;
      }
      printLine(result.toDisplayString());
      // Arguments are numbered from 1, so a change to the second one prints "ARG 2 = …".
      for (size_t i = 0; i < args.size(); ++i)
        if (!(args[i] == before[i]))
          printLine(QStringLiteral("ARG %1 = %2").arg(i + 1).arg(args[i].toDisplayString()));
    }
  }
  // Reached once every word is used; errors printed as "error N" along the way do not change this
  // status.
  return 0;
}
