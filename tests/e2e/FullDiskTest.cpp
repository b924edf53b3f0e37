// Every kind of file the programs replace, written by its real writer onto a
// full disk: the write fails with "Cannot write NAME: No space left on
// device", the old file stays byte for byte and no temporary file is left.
// A small tmpfs is mounted for each kind, so the cases need root.

#include "FtpTestServer.h"
#include "ProgramFolderCopy.h"

#include "dns/DnsCacheFile.h"
#include "platform/Registry.h"
#include "profile/ConfigWriter.h"
#include "profile/ProfileFile.h"
#include "runs/CertificatePins.h"
#include "runs/DnsCleanup.h"
#include "runs/SshHostKeys.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <unistd.h>

using namespace kestrum;
using kestrum::test::FtpTestServer;
using kestrum::test::readAll;
using kestrum::test::sampleBytes;
using kestrum::test::SmallDisk;

namespace {

// Keeps each message passed to show as "title: text" in shown and answers Ok to every one, so the
// analog.cfg case can compare what MakeCFG put up against the single box it expects.
class RecordedMessages : public Messages {
public:
  MessageAnswer show(const QString &text, MessageIcon, const QString &title,
                     MessageButtons) override {
    shown << title + QStringLiteral(": ") + text;
    return MessageAnswer::Ok;
  }
  QStringList shown;
};

// tellurix-host with a registry of its own in which the built control is
// registered, saving a bag that holds a tip; its standard error.
QString tellurixHostSave(const QString &bag) {
  // The registry folder is removed when the function returns; pointing KESTRUM_REGISTRY at it puts
  // the control's registration there.
  QTemporaryDir registry;
  const QString programs = ProgramFolderCopy::builtProgramDir();
  QProcess host;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("KESTRUM_REGISTRY"), registry.path());
  host.setProcessEnvironment(environment);
  // One command line chains three steps in order: register the built library, let TaskBarToolTip
  // take a value, then save the bag to the given path.
  host.start(programs + QStringLiteral("tellurix-host"),
             {QStringLiteral("register"), programs + QStringLiteral("libtellurix.so"),
              QStringLiteral("let"), QStringLiteral("TaskBarToolTip"),
              QStringLiteral("a tip to save"), QStringLiteral("save"), bag});
  // A hang gives a message that cannot match the expected error, so the case fails instead of
  // waiting on.
  if (!host.waitForFinished(20000))
    return QStringLiteral("tellurix-host did not finish");
  const QString out = QString::fromUtf8(host.readAllStandardOutput());
  // The failed save must show "error 75" on standard output. Only then is standard error, which
  // carries the "Cannot write" text, returned. Otherwise the output is returned with a prefix so
  // the failure shows it.
  if (!out.contains(QLatin1String("error 75")))
    return QStringLiteral("no error 75 but: ") + out;
  return QString::fromUtf8(host.readAllStandardError());
}

// kestrum-cli fetch of access.log over an older copy in folder; its output.
QString fetchOver(const QString &folder) {
  ProgramFolderCopy program;
  FtpTestServer server;
  // Either failure returns text the expected error cannot match, so the case fails with this
  // reason.
  if (!program.ok() || !server.started())
    return QStringLiteral("no program folder or FTP server");
  // 64 KiB of sample bytes (seed 3) on the server, to be fetched over the older copy on the full
  // disk.
  server.put(QStringLiteral("access.log"), sampleBytes(64 << 10, 3));
  const QString profile = program.file(QStringLiteral("Fetch.Kestrum"));
  program.cli({QStringLiteral("new"), profile});
  // FtpOverwriteLocal=True lets the fetch replace the existing access.log. ProfileDir points it at
  // the logs folder on the small disk.
  program.cli({QStringLiteral("set"), profile, QStringLiteral("FtpEnabled=True"),
               QStringLiteral("FtpServer=127.0.0.1"),
               QStringLiteral("FtpPort=") + QString::number(server.port()),
               QStringLiteral("FtpRemoteDir=/logs/"), QStringLiteral("FtpRemoteFiles=*.log"),
               QStringLiteral("FtpOverwriteLocal=True"), QStringLiteral("ProfileDir=") + folder,
               QStringLiteral("FtpTimeout=10")});
  // Up to 30 s. Both streams are joined because the error text may come on either.
  const auto run = program.cli({QStringLiteral("fetch"), profile}, {30000, 0});
  return run.out + run.err;
}

// One file the programs replace: where it lies on the disk, what must exist beforehand and which
// writer to call.
struct Kind {
  const char *name;
  // The file replaced, relative to the disk.
  const char *file;
  // Makes what the writer needs besides the file (before the disk fills).
  std::function<void(const QString &disk)> prepare;
  // Writes through the program's own writer; the error it reports.
  std::function<QString(const QString &disk, const QString &file)> write;
};

// Success becomes "<written>", which never matches the expected error, so a writer that succeeds
// on a full disk fails its case.
QString errorOf(const Result &r) {
  return r.ok() ? QStringLiteral("<written>") : r.error;
}

const Kind kKinds[] = {
    {"profile",
     "Site.Kestrum",
     {},
     [](const QString &, const QString &file) { return errorOf(WriteProfileFile(file, {})); }},
    {"settings",
     "Kestrum.dat",
     {},
     [](const QString &, const QString &file) {
       ApplicationSettings settings;
       return errorOf(WriteSettingsFile(file, settings));
     }},
    {"analog.cfg",
     "analog.cfg",
     {},
     [](const QString &disk, const QString &) {
       RecordedMessages messages;
       ConfigInputs inputs;
       inputs.ProgramDir = disk + QLatin1Char('/');
       // MakeCFG reports through a message box as well as through its result. Anything but exactly
       // the one "Internal Error" box is returned with a "box: " prefix, which fails the match.
       const Result r = MakeCFG(Profile{}, inputs, messages);
       if (messages.shown !=
           QStringList{QStringLiteral("Internal Error: Error creating .cfg file")})
         return QStringLiteral("box: ") + messages.shown.join(QLatin1Char('|'));
       return errorOf(r);
     }},
    {"resolver's DNS cache",
     "dns.cache",
     {},
     [](const QString &, const QString &file) {
       dns::DnsCacheFile cache;
       QString error;
       // The old cache is read first so writeMerged has its entries to merge with the new ones. A
       // failed read returns its own error.
       if (!cache.read(file, 29000000, 1, 1, error))
         return error;
       return cache.writeMerged(file, {"192.0.2.9"}, {"new.example"}, 29000000, error)
                  ? QStringLiteral("<written>")
                  : error;
     }},
    {"cleaned DNS cache",
     "dns.cache",
     {},
     [](const QString &disk, const QString &) {
       // The clean-up rewrites dns.cache in the disk folder and leaves an "Old dns.cache" backup,
       // which the case allows for.
       return errorOf(
           DeleteUnresolvedDns(disk + QLatin1Char('/'), QStringLiteral("dns.cache"), {}));
     }},
    {"downloaded log", "logs/access.log",
     [](const QString &disk) { QDir(disk).mkdir(QStringLiteral("logs")); },
     [](const QString &disk, const QString &) {
       // The logs folder was made by prepare while the disk still had room.
       return fetchOver(disk + QStringLiteral("/logs/"));
     }},
    {"control's property bag",
     "form.bag",
     {},
     [](const QString &, const QString &file) { return tellurixHostSave(file); }},
    {"known hosts",
     "known_hosts",
     {},
     [](const QString &, const QString &file) {
       return errorOf(
           appendKnownHost(file, "[127.0.0.1]:2222 ssh-ed25519 " + QByteArray(4000, 'A')));
     }},
    {"certificate pins",
     "pins",
     {},
     [](const QString &, const QString &file) {
       return errorOf(pinCertificate(file, QStringLiteral("ftp.example:990"),
                                     QString(QLatin1Char('A')).repeated(5000)));
     }},
    {"registry values", "registry/HKEY_LOCAL_MACHINE/K/.values",
     [](const QString &disk) {
       // Points the registry at the small disk and writes one dword so the key K and its .values
       // file exist before the disk fills.
       qputenv("KESTRUM_REGISTRY", (disk + QStringLiteral("/registry")).toUtf8());
       regSetValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("old"),
                   RegValue::dword(1));
     },
     [](const QString &, const QString &) {
       QString why;
       const long answer =
           regSetValue(RegistryRoot::LocalMachine, QStringLiteral("K"), QStringLiteral("new"),
                       RegValue::string(QString(8000, QLatin1Char('v'))), &why);
       // Unset before the answer is checked, so later cases use the usual registry whatever the
       // outcome.
       qunsetenv("KESTRUM_REGISTRY");
       // A full disk is expected to come back as AccessDenied with the reason in why. Any other
       // code is returned as "answer N".
       return answer == RegError::AccessDenied ? why : QStringLiteral("answer %1").arg(answer);
     }},
};

class FullDisk : public testing::TestWithParam<Kind> {};

TEST_P(FullDisk, SaysWhyAndKeepsTheOldFile) {
  const Kind &kind = GetParam();
  // SmallDisk mounts a small tmpfs; without root the case is skipped rather than failed.
  SmallDisk disk;
  if (!disk.mount())
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  if (kind.prepare)
    kind.prepare(disk.path());
  const QString file = disk.path() + QLatin1Char('/') + QLatin1String(kind.file);
  // Drops what prepare wrote, such as the registry's .values, so the old bytes below are the whole
  // file.
  QFile::remove(file); // what preparing wrote there gives way to the old bytes
  // Old bytes of the file's own kind where it has one, else any: the writers
  // read them back as they are.
  const QByteArray old =
      QByteArray(kind.name) == "registry values"
          ? QByteArray("4 old 1\n")
          : "1000 192.0.2.1 *\n2000 192.0.2.2 a.example\n" + sampleBytes(200, 1).toHex() + '\n';
  // Kinds such as registry/HKEY_LOCAL_MACHINE/K/.values need their folders first.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  kestrum::test::writeAll(file, old);
  // Filled only after the old file is written, so that file is whole and the writer finds no room.
  ASSERT_TRUE(disk.fill());
  const QDir folder = QFileInfo(file).dir();
  // Hidden files are listed too, so a dot-named temporary left by a writer shows up in the
  // comparison.
  const QStringList before = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);

  const QString error = kind.write(disk.path(), file);

  // Any path may come before "/NAME". The name is escaped because names like analog.cfg contain
  // dots. For logs/access.log the error must end "/access.log: No space left on device".
  const QRegularExpression said(QStringLiteral("Cannot write [^\\n]*/%1: No space left on device")
                                    .arg(QRegularExpression::escape(QFileInfo(file).fileName())));
  EXPECT_TRUE(said.match(error).hasMatch()) << qPrintable(error);
  EXPECT_EQ(readAll(file), old);
  QStringList after = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
  after.removeAll(QStringLiteral("Old dns.cache")); // the clean-up's backup, a hard link
  EXPECT_EQ(after, before) << "a temporary file stays behind";
}

// gtest takes only letters, digits and underscores in test names, so everything else is dropped:
// "resolver's DNS cache" becomes "resolversDNScache".
INSTANTIATE_TEST_SUITE_P(Kinds, FullDisk, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind> &info) {
                           std::string name;
                           for (const char c : std::string(info.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c)))
                               name += c;
                           return name;
                         });

} // namespace
