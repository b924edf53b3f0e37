// The pieces of the transfer layer on their own: the event-loop driver of
// libcurl against a server in the test's own event loop (no thread), the
// URLs of remote paths, the trust decisions and the words of errors.

#include "runs/CurlMulti.h"
#include "runs/RemotePath.h"
#include "runs/TransferError.h"
#include "runs/TransferTrust.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sys/resource.h>

using namespace kestrum;

namespace {

// An HTTP server in the test's thread: answers each request with body, or
// (silent) accepts and never answers.
class InLoopServer {
public:
  // Listens on an IPv4 loopback port that the system picks. Each accepted socket is either left
  // unanswered or answered once, after which it closes.
  InLoopServer(const QByteArray &body, bool silent) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this, body, silent] {
      while (QTcpSocket *socket = server_.nextPendingConnection()) {
        if (silent)
          continue; // kept open by the server, never answered
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
          // readAll consumes what has arrived, so the reply is sent only when the chunk just read
          // holds the blank line that ends the request headers.
          if (!socket->readAll().contains("\r\n\r\n"))
            return;
          // The HTTP/1.0 reply with Content-Length lets libcurl know where the body ends.
          // disconnectFromHost waits until the pending write is flushed before closing.
          socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QByteArray url() const {
    // The host is the same IPv4 loopback address the server listens on. The path /x is never
    // checked by the server.
    return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()) + "/x";
  }

private:
  QTcpServer server_;
};

// libcurl write callback. Returning size * count tells libcurl every byte was taken; any other
// count makes libcurl abort the transfer with a write error.
size_t collect(char *data, size_t size, size_t count, void *out) {
  static_cast<QByteArray *>(out)->append(data, qsizetype(size * count));
  return size * count;
}

struct Easy {
  // The handle is created in the member initializer, so it exists before the constructor body sets
  // its options.
  CURL *curl = curl_easy_init();
  QByteArray received;
  explicit Easy(const QByteArray &url, long timeoutMs = 0) {
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    // "*" bypasses any proxy from the environment, so requests reach the loopback server directly.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // A timeoutMs of 0 leaves libcurl's default, which has no overall time limit.
    if (timeoutMs > 0)
      curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  }
  ~Easy() { curl_easy_cleanup(curl); }
};

// User plus system CPU time of the whole process, in seconds. Example: 1 s 200000 µs user and 0 s
// 300000 µs system give 1.5.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until done is set or limitMs passed (looking every
// 50 ms: the test's own cost stays far below what is measured).
void runUntil(const std::optional<CURLcode> &done, int limitMs) {
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done)
      loop.quit();
  });
  // The check every 50 ms notices done, which the transfer callback sets through the reference.
  look.start(50);
  // Caps the wait at limitMs even if done is never set. Giving loop as context drops the shot once
  // the loop is gone.
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  // If the result already arrived, the loop is never entered. Otherwise quitting would wait for
  // the next 50 ms tick.
  if (!done)
    loop.exec();
}

TEST(CurlMultiTest, TransfersSeveralBodiesOnTheEventLoop) {
  // 3 << 20 = 3145728 bytes of 'x'. Both handles fetch the same body concurrently.
  const QByteArray body(3 << 20, 'x');
  InLoopServer server(body, false);
  CurlMulti multi;
  Easy first(server.url()), second(server.url());
  std::optional<CURLcode> firstDone, secondDone;
  ASSERT_TRUE(multi.start(first.curl, [&](CURLcode rc) { firstDone = rc; }));
  ASSERT_TRUE(multi.start(second.curl, [&](CURLcode rc) { secondDone = rc; }));
  // Starting a handle that is still running returns false; the empty callback is never stored.
  EXPECT_FALSE(multi.start(first.curl, {})) << "a running transfer cannot start twice";
  // The second transfer is awaited first. If the first has finished by then, the next runUntil
  // returns at once.
  runUntil(secondDone, 10000);
  runUntil(firstDone, 10000);
  EXPECT_EQ(firstDone, CURLE_OK);
  EXPECT_EQ(secondDone, CURLE_OK);
  EXPECT_EQ(first.received, body);
  EXPECT_EQ(second.received, body);
  // A completed transfer is no longer counted as running.
  EXPECT_FALSE(multi.running(first.curl));
}

// Waiting on a server that never answers costs no processor time (nothing
// polls), and the time-out still ends the wait.
TEST(CurlMultiTest, WaitingOnASilentServerIsIdleAndTimesOut) {
  InLoopServer server({}, true);
  CurlMulti multi;
  // 2000 ms libcurl time-out; the assertions allow 1900 to 4000 ms for timer slack.
  Easy easy(server.url(), 2000);
  std::optional<CURLcode> done;
  QElapsedTimer clock;
  clock.start();
  // Sampled just before the transfer starts, so the CPU figure covers only the wait.
  const double cpuBefore = cpuSeconds();
  ASSERT_TRUE(multi.start(easy.curl, [&](CURLcode rc) { done = rc; }));
  runUntil(done, 10000);
  const double cpu = cpuSeconds() - cpuBefore;
  EXPECT_EQ(done, CURLE_OPERATION_TIMEDOUT);
  EXPECT_GE(clock.elapsed(), 1900);
  EXPECT_LT(clock.elapsed(), 4000);
  // Less than 0.1 s of CPU over a 2 s wait.
  EXPECT_LT(cpu, 0.1) << "CPU seconds spent waiting 2 s";
}

TEST(CurlMultiTest, StoppedTransferNeverCallsBack) {
  InLoopServer server({}, true);
  CurlMulti multi;
  Easy easy(server.url());
  bool called = false;
  ASSERT_TRUE(multi.start(easy.curl, [&](CURLcode) { called = true; }));
  // Gives the connection up to 100 ms to get under way, so stop acts on a live transfer.
  QEventLoop().processEvents(QEventLoop::AllEvents, 100);
  multi.stop(easy.curl);
  EXPECT_FALSE(multi.running(easy.curl));
  // With no result to wait for, this runs the loop for the full 300 ms, during which a wrongly
  // delivered callback would show up.
  runUntil(std::nullopt, 300);
  EXPECT_FALSE(called);
  // The handle can run again.
  InLoopServer answering("again", false);
  // The same easy handle is reused with a new URL. received is still empty because the silent
  // server sent nothing, so it must end up exactly "again".
  curl_easy_setopt(easy.curl, CURLOPT_URL, answering.url().constData());
  std::optional<CURLcode> done;
  ASSERT_TRUE(multi.start(easy.curl, [&](CURLcode rc) { done = rc; }));
  runUntil(done, 10000);
  EXPECT_EQ(done, CURLE_OK);
  EXPECT_EQ(easy.received, "again");
}

TEST(RemotePathTest, UrlsEncodeEverySegmentAndMarkAbsolutePaths) {
  struct Case {
    TransferProtocol protocol;
    const char *host;
    int port;
    QString path;
    bool folder;
    const char *url;
  };
  const Case cases[] = {
      {TransferProtocol::Ftp, "h", 21, "/logs/", true, "ftp://h:21/%2flogs/"},
      {TransferProtocol::Ftp, "h", 21, "logs/a.log", false, "ftp://h:21/logs/a.log"},
      {TransferProtocol::Ftp, "h", 2121, "", true, "ftp://h:2121/"},
      {TransferProtocol::Ftps, "h", 21, "/a b/c#d?.log", false, "ftp://h:21/%2fa%20b/c%23d%3f.log"},
      {TransferProtocol::Ftp, "h", 21, "/x/access..log", false, "ftp://h:21/%2fx/access..log"},
      {TransferProtocol::Ftp, "h", 21, "/x/100%.log", false, "ftp://h:21/%2fx/100%25.log"},
      {TransferProtocol::Sftp, "h", 22, "/var/log/", true, "sftp://h:22/var/log/"},
      {TransferProtocol::Sftp, "h", 22, "logs/a.log", false, "sftp://h:22/~/logs/a.log"},
      {TransferProtocol::Sftp, "::1", 2222, "/l/é.log", false, "sftp://[::1]:2222/l/%c3%a9.log"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(remoteUrl(c.protocol, QString::fromLatin1(c.host), c.port, c.path, c.folder),
              QByteArray(c.url));
  }
  // Bytes that are not UTF-8 survive the round trip and reach the URL as is.
  for (const QByteArray &bytes : {QByteArray("acc\xe9s.log"), QByteArray("\xff\xfe"),
                                  QByteArray("ok-\xc3\xa9"), QByteArray("\xed\xa0\x80 surrogate"),
                                  QByteArray("\xf0\x9f\x98\x80 emoji"), QByteArray("cut \xe2\x82")})
    EXPECT_EQ(bytesOfName(nameFromBytes(bytes)), bytes) << bytes.toHex().toStdString();
  EXPECT_EQ(nameFromBytes("ok-\xc3\xa9"), QStringLiteral("ok-é"));
  // The Latin-1 byte e9 reaches the URL as %e9, not re-encoded as UTF-8.
  EXPECT_EQ(remoteUrl(TransferProtocol::Ftp, "h", 21, nameFromBytes("/l/acc\xe9s.log"), false),
            "ftp://h:21/%2fl/acc%e9s.log");
  EXPECT_EQ(joinRemotePath("/logs", "a.log"), "/logs/a.log");
  // A name that is itself absolute replaces the folder instead of being appended.
  EXPECT_EQ(joinRemotePath("/logs/", "/other/a.log"), "/other/a.log");
  for (const char *climbing : {"..", "../a.log", "a/b.log", "a\\b.log"})
    EXPECT_TRUE(isClimbingName(QString::fromLatin1(climbing))) << climbing;
  for (const char *plain : {"access..log", "..log", "a.log..", "..."})
    EXPECT_FALSE(isClimbingName(QString::fromLatin1(plain))) << plain;
}

// 32 colon-separated byte pairs, the shape of a SHA-256 fingerprint. kOther differs, so pinning
// kOther while kPin is shown models a changed certificate.
const QString kPin = QStringList(32, QStringLiteral("0F")).join(QLatin1Char(':'));
const QString kOther = QStringList(32, QStringLiteral("A1")).join(QLatin1Char(':'));

TEST(TransferTrustTest, CertificateDecisions) {
  using Record = TrustDecision::Record;
  struct Case {
    const char *name;
    QString pinned;
    bool authority, accepting;
    bool accepted;
    Record record;
    const char *textStart, *option;
  };
  // A matching pin or a vouching authority accepts silently. A pin that differs refuses even when
  // an authority vouches, unless accepting, which records the new pin.
  const Case cases[] = {
      {"pinned and shown", kPin, false, false, true, Record::Nothing, "", ""},
      {"authority vouches", {}, true, false, true, Record::Nothing, "", ""},
      {"self-signed",
       {},
       false,
       false,
       false,
       Record::Nothing,
       "the certificate of h:21 is not trusted (self-signed); its SHA-256 fingerprint is ",
       "--accept-certificate"},
      {"accepting pins",
       {},
       false,
       true,
       true,
       Record::PinCertificate,
       "accepted the certificate of h:21, SHA-256 fingerprint ",
       ""},
      {"changed, though an authority vouches", kOther, true, false, false, Record::Nothing,
       "the certificate of h:21 is not the one accepted before", "--accept-certificate"},
      {"changed and accepting", kOther, false, true, true, Record::PinCertificate, "accepted", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The shown fingerprint is always kPin; only the pinned one, authority and accepting vary per
    // case.
    CertificateFacts facts{"h:21", kPin, c.authority, "self-signed", c.pinned, c.accepting, "/p"};
    const TrustDecision d = decideCertificate(facts);
    EXPECT_EQ(d.accept, c.accepted);
    EXPECT_EQ(d.record, c.record);
    // An empty textStart requires no text at all; otherwise the text must begin with it.
    EXPECT_TRUE(*c.textStart ? d.text.startsWith(QLatin1String(c.textStart)) : d.text.isEmpty())
        << d.text.toStdString();
    EXPECT_EQ(d.acceptOption, QLatin1String(c.option));
    if (!d.text.isEmpty()) {
      EXPECT_TRUE(d.text.contains(kPin)) << "the shown fingerprint is named";
    }
  }
}

TEST(TransferTrustTest, HostKeyDecisionsAndKeyChoice) {
  const SshHostKey key{QByteArray::fromBase64("AAAAC3NzaC1lZDI1NTE5AAAAIA==")};
  struct Case {
    KnownHost known;
    bool accepting, accepted;
    TrustDecision::Record record;
    const char *textStart, *option;
  };
  // A changed host key is refused even when accepting, and no accept option is offered. Only a
  // missing key can be accepted and added.
  const Case cases[] = {
      {KnownHost::Matches, false, true, TrustDecision::Record::Nothing, "", ""},
      {KnownHost::Missing, false, false, TrustDecision::Record::Nothing,
       "the host key of [h]:2222 is unknown: ssh-ed25519 SHA256:", "--accept-host-key"},
      {KnownHost::Missing, true, true, TrustDecision::Record::AddKnownHost,
       "accepted the host key of [h]:2222, ssh-ed25519 SHA256:", ""},
      {KnownHost::Differs, true, false, TrustDecision::Record::Nothing,
       "the host key of [h]:2222 has changed", ""},
  };
  for (const Case &c : cases) {
    // Host "h" on a non-default port 2222 is written "[h]:2222" in the texts.
    const TrustDecision d = decideHostKey({"h", 2222, key, c.known, c.accepting, "/kh"});
    EXPECT_EQ(d.accept, c.accepted);
    EXPECT_EQ(d.record, c.record);
    EXPECT_TRUE(*c.textStart ? d.text.startsWith(QLatin1String(c.textStart)) : d.text.isEmpty())
        << d.text.toStdString();
    EXPECT_EQ(d.acceptOption, QLatin1String(c.option));
  }
  // Builds an existence check that answers true only for the listed paths.
  const auto having = [](QStringList files) {
    return [files](const QString &path) { return files.contains(path); };
  };
  // id_ecdsa is preferred over id_rsa and id_ed25519 over id_rsa; with no key file the result is
  // empty.
  EXPECT_EQ(chooseSshKey("/home/u", having({"/home/u/.ssh/id_rsa", "/home/u/.ssh/id_ecdsa"})),
            "/home/u/.ssh/id_ecdsa");
  EXPECT_EQ(chooseSshKey("/home/u", having({"/home/u/.ssh/id_ed25519", "/home/u/.ssh/id_rsa"})),
            "/home/u/.ssh/id_ed25519");
  EXPECT_EQ(chooseSshKey("/home/u", having({})), "");
}

TEST(TransferErrorTest, FailuresInWords) {
  struct Case {
    const char *name;
    FailureFacts facts;
    int code;
    const char *text;
    bool oneFile;
  };
  // Fixes path, host, port 2199, user and a 60 s time-out, so each case varies only the codes,
  // texts, errno and operation.
  auto facts = [](int curl, long reply, RemoteOperation op, const char *replyText = "",
                  const char *curlText = "", int error = 0) {
    FailureFacts f;
    f.curlCode = curl;
    f.replyCode = reply;
    f.replyText = QString::fromLatin1(replyText);
    f.curlText = QString::fromLatin1(curlText);
    f.systemError = error;
    f.operation = op;
    f.path = QStringLiteral("/logs/a.log");
    f.host = QStringLiteral("127.0.0.1");
    f.port = 2199;
    f.user = QStringLiteral("webmaster");
    f.timeoutSeconds = 60;
    return f;
  };
  // The reported code is the server's reply when nonzero (530, 550), else the libcurl code (7, 28,
  // 18). In "proxy refused" the port 1 comes from libcurl's text, not from the facts' 2199. Only
  // Get failures concern one file.
  const Case cases[] = {
      {"refused port",
       facts(CURLE_COULDNT_CONNECT, 0, RemoteOperation::ChangeFolder, "",
             "Failed to connect to 127.0.0.1 port 2199 after 0 ms: Couldn't connect to server",
             ECONNREFUSED),
       7, "cannot connect to 127.0.0.1 port 2199: nothing is listening there", false},
      {"proxy refused",
       facts(CURLE_COULDNT_CONNECT, 0, RemoteOperation::ChangeFolder, "",
             "Failed to connect to 127.0.0.1 port 1 after 0 ms", ECONNREFUSED),
       7, "cannot connect to 127.0.0.1 port 1: nothing is listening there", false},
      {"wrong password",
       facts(CURLE_LOGIN_DENIED, 530, RemoteOperation::ChangeFolder, "Login incorrect."), 530,
       "the server refused the password for user \"webmaster\" (the server said: Login incorrect.)",
       false},
      {"time-out", facts(CURLE_OPERATION_TIMEDOUT, 0, RemoteOperation::ChangeFolder), 28,
       "127.0.0.1 port 2199 did not answer within 60 seconds (the profile's time-out)", false},
      {"no such folder",
       facts(CURLE_REMOTE_ACCESS_DENIED, 550, RemoteOperation::ChangeFolder, "No such file"), 550,
       "there is no folder /logs/a.log on the server, or it may not be read (the server said: No "
       "such file)",
       false},
      {"file refused", facts(CURLE_REMOTE_FILE_NOT_FOUND, 550, RemoteOperation::Get, "Refused."),
       550, "the server refused to send /logs/a.log (the server said: Refused.)", true},
      {"cut off", facts(CURLE_PARTIAL_FILE, 0, RemoteOperation::Get), 18,
       "the connection to 127.0.0.1 port 2199 broke off while /logs/a.log was fetched", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TransferError e = describeFailure(c.facts);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.text, QString::fromUtf8(c.text));
    EXPECT_EQ(e.concernsOneFile(), c.oneFile);
  }
  FailureFacts sftp = facts(CURLE_LOGIN_DENIED, 0, RemoteOperation::ChangeFolder);
  sftp.sftp = true;
  sftp.user.clear();
  // With no server reply the libcurl code CURLE_LOGIN_DENIED (67) is reported, and the cleared
  // user is called anonymous.
  EXPECT_EQ(describeFailure(sftp).code, 67);
  EXPECT_TRUE(
      describeFailure(sftp).text.startsWith("the server refused the login of the anonymous"));
}

} // namespace
