// kestrum: the desktop program. Its command line is the profile to open.

#include "platform/CommandLineOptions.h"
#include "platform/ProgramInfo.h"
#include "shell/FirstStart.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QScopeGuard>
#include <QThread>

#include <memory>

namespace {

const char kUsage[] =
    "Usage: kestrum [PROFILE]\n"
    "Edits Kestrum analysis profiles and runs the web-log analyser analog on them.\n"
    "\n"
    "PROFILE is the profile file (.Kestrum) to open; one pair of surrounding double\n"
    "quotes is removed. Without it the program opens the profile the start-up\n"
    "settings choose, at first the default template.\n"
    "\n"
    "Options:\n"
    "  --help       show this help and exit\n"
    "  --version    show the program's version and exit\n";

// The profile path: the words that are not options, joined by blanks as
// one path (a path with blanks needs no quotes).
const kestrum::CommandLineDeclaration kCommandLine = {
    {{"PROFILE", kestrum::Arity::Any, "[PROFILE]"}}, {}};

// The arguments without Qt's own options (-style fusion, -platform xcb...),
// which QApplication takes out of them itself.
QStringList withoutQtOptions(const QStringList &args) {
  static const QStringList withValue = {
      QStringLiteral("-platform"),        QStringLiteral("-platformpluginpath"),
      QStringLiteral("-platformtheme"),   QStringLiteral("-plugin"),
      QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
      QStringLiteral("-qwindowtitle"),    QStringLiteral("-session"),
      QStringLiteral("-display"),         QStringLiteral("-geometry"),
      QStringLiteral("-style"),           QStringLiteral("-stylesheet")};
  static const QStringList flags = {QStringLiteral("-reverse"), QStringLiteral("-nograb"),
                                    QStringLiteral("-dograb"), QStringLiteral("-widgetcount")};
  QStringList rest;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--")) {
      rest += args.mid(i);
      break;
    }
    if (withValue.contains(args[i]))
      ++i;
    else if (!flags.contains(args[i]))
      rest << args[i];
  }
  return rest;
}

// The icon of every window, rendered from data/desktop/kestrum.svg. Each
// window sends every size to the X server when it is shown: the sizes stop
// at 64 px (desktop shells take larger ones from the installed icon theme).
QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64})
    icon.addFile(QStringLiteral(":/kestrum/icons/%1x%1/kestrum.png").arg(size), QSize(size, size));
  return icon;
}

} // namespace

int main(int argc, char *argv[]) {
  const kestrum::ParsedCommandLine args = kestrum::ParseCommandLine(
      kCommandLine, withoutQtOptions(kestrum::ProgramArguments(argc, argv)));
  if (const auto status = kestrum::AnswerCommandLine(args, "kestrum", QString::fromLatin1(kUsage)))
    return *status;
  QApplication app(argc, argv);
  // The font database (fontconfig's start) is the largest single cost of
  // the first text measured; made on a thread of its own it overlaps the
  // program folder, the profile and the menus. The database locks itself:
  // the first text the window measures waits for it.
  const std::unique_ptr<QThread> fonts(QThread::create([] { QFontDatabase::families(); }));
  fonts->start();
  const auto joinFonts = qScopeGuard([&fonts] { fonts->wait(); });
  QApplication::setApplicationName(QStringLiteral("Kestrum"));
  QApplication::setApplicationVersion(QString::fromLatin1(kestrum::kVersionString));
  QApplication::setDesktopFileName(QStringLiteral("kestrum"));
  QApplication::setWindowIcon(ProgramIcon());
  return kestrum::RunKestrum(QStringList{QApplication::arguments().value(0)} + args.arguments());
}
