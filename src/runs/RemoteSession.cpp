/*
 * Runs folder changes, listings, status queries, downloads and deletions over FTP, FTPS or SFTP on
 * one libcurl easy handle, driven asynchronously by multi_. Each operation calls prepare, which
 * resets the handle and the per-operation fields, then run, whose completion records the login
 * folder and calls the caller's done with nothing or with a TransferError built by failure.
 * Callbacks feed bytes to a sink or to data_, keep the last server reply and emit StateReached as
 * the connection advances. Certificates and host keys are judged by verifyCertificate and
 * checkHostKey, which may pin or record them. cwd_, entry_, connected_ and pinned_ persist until
 * close.
 */
#include "RemoteSession.h"

#include "CertificatePins.h"
#include "RemotePath.h"
#include "SshHostKeys.h"
#include "TransferTrust.h"
#include "platform/UserAccount.h"

#include <QFile>
#include <QFileInfo>

#include <fnmatch.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

namespace kestrum {

namespace {

// A listing larger than this is refused: no log folder lists that much, and
// a misbehaving server must not make us hold gigabytes of names.
constexpr qsizetype kMaxListingBytes = 64 << 20;

bool matchesPattern(const QByteArray &pattern, const QByteArray &name, int flags) {
  return pattern.isEmpty() || fnmatch(pattern.constData(), name.constData(), flags) == 0;
}

// The listing's lines that match (CR LF or LF ended; "." and ".." left
// out), each ended by CR LF: one buffer, no larger than the listing.
QByteArray matchingNames(const QByteArray &listing, const QByteArray &pattern, int flags) {
  QByteArray names;
  qsizetype start = 0;
  // Traced with pattern "*.log": a listing "a.log" CR LF "." CR LF "b.txt" gives "a.log" CR LF. A
  // last line without LF still counts, as end is then the listing's size.
  while (start < listing.size()) {
    qsizetype end = listing.indexOf('\n', start);
    if (end < 0)
      end = listing.size();
    qsizetype stop = end;
    if (stop > start && listing[stop - 1] == '\r')
      --stop;
    const QByteArray name(listing.constData() + start, stop - start); // NUL-terminated for fnmatch
    if (!name.isEmpty() && name != "." && name != ".." && matchesPattern(pattern, name, flags))
      names += name + "\r\n";
    start = end + 1;
  }
  return names;
}

// Where a TLS context keeps the session that verifies its certificates.
int sessionIndex() {
  // Reserved once, so every TLS context stores and finds its session in the same slot.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

QByteArray derOf(X509 *certificate) {
  // The first call, with no buffer, only measures; the second writes the encoding and advances
  // out.
  const int size = i2d_X509(certificate, nullptr);
  if (size <= 0)
    return {};
  QByteArray der(size, Qt::Uninitialized);
  auto *out = reinterpret_cast<unsigned char *>(der.data());
  i2d_X509(certificate, &out);
  return der;
}

// A path as one argument of an SFTP quote command.
QByteArray quotedSftpPath(const QString &path) {
  QByteArray quoted = "\"";
  for (const char c : bytesOfName(path)) {
    // Example: the path a"b becomes "a\"b".
    if (c == '"' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

} // namespace

RemoteSession::RemoteSession(QObject *parent) : QObject(parent) {}

RemoteSession::~RemoteSession() {
  // The transfer leaves multi_ before its handle is freed; the REST list is freed last, once no
  // handle points to it.
  abort();
  if (curl_)
    curl_easy_cleanup(curl_);
  curl_slist_free_all(prequote_);
}

bool RemoteSession::busy() const {
  return curl_ && multi_.running(curl_);
}

QString RemoteSession::resolve(const QString &path) const {
  const QString p = joinRemotePath(cwd_, path);
  // The current folder is applied first, and a path still relative is put under the login folder.
  // Example: cwd_ empty, entry_ "/home/u", path "logs" gives "/home/u/logs"; before the first
  // connection entry_ is empty and the path stays relative.
  return p.startsWith(QLatin1Char('/')) ? p : joinRemotePath(entry_, p);
}

void RemoteSession::abort() {
  if (curl_)
    multi_.stop(curl_);
  sink_ = {};
}

void RemoteSession::close() {
  abort();
  if (curl_) {
    curl_easy_reset(curl_); // no callbacks of an earlier operation while saying QUIT
    curl_easy_cleanup(curl_);
    curl_ = nullptr;
  }
  // The flags are cleared so that the next operation announces ResolvingHost again and rereads the
  // pin file.
  multi_.closeConnections();
  connected_ = announced_ = false;
  cwd_.clear();
  entry_.clear();
  pinned_.clear();
}

void RemoteSession::prepare(Op op, const QString &path) {
  op_ = op;
  path_ = path;
  sawData_ = false;
  data_.clear();
  sink_ = {};
  received_ = 0;
  writeError_.clear();
  trustError_ = {};
  lastReply_.clear();
  // An empty error buffer lets failure fall back to curl_easy_strerror when libcurl writes no text
  // of its own.
  errorBuffer_[0] = 0;
  if (!curl_)
    curl_ = curl_easy_init();
  else
    curl_easy_reset(curl_);
  curl_slist_free_all(std::exchange(prequote_, nullptr)); // the handle no longer points to it
  // Emitted only before the first connection; a reused connection reports no new connection
  // states.
  if (!connected_ && !announced_)
    emit StateReached(FtpState::ResolvingHost);
  const bool sftp = settings_.server.protocol == TransferProtocol::Sftp;
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &RemoteSession::onHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &RemoteSession::onData);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  // NOPROGRESS off makes libcurl call onProgress, which returns 0 and so never aborts.
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &RemoteSession::onProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl_, CURLOPT_OPENSOCKETFUNCTION, &RemoteSession::onOpenSocket);
  curl_easy_setopt(curl_, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, sftp ? "sftp" : "ftp");
  // SINGLECWD changes to the file's whole folder in one CWD and then names the file alone.
  curl_easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, 256L * 1024);
  // Without a user FTP logs in anonymously, as libcurl does by default; for SFTP, prepareSsh sets
  // the local user instead.
  if (!settings_.user.isEmpty()) {
    curl_easy_setopt(curl_, CURLOPT_USERNAME, settings_.user.toUtf8().constData());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, settings_.password.toUtf8().constData());
  }
  if (settings_.server.protocol == TransferProtocol::Ftps)
    prepareTls();
  else if (sftp)
    prepareSsh();
  if (!settings_.proxy.isEmpty())
    curl_easy_setopt(curl_, CURLOPT_PROXY, settings_.proxy.toUtf8().constData());
  // Through an HTTP proxy the session tunnels, so that every command works.
  curl_easy_setopt(curl_, CURLOPT_HTTPPROXYTUNNEL, 1L);
  // Example: 30 seconds bounds the connect, each wait for a reply, and any 30 seconds moving under
  // 1 byte per second.
  if (const long timeout = settings_.timeoutSeconds; timeout > 0) {
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, timeout);
  }
}

void RemoteSession::prepareTls() {
  // TLS is required on both the control and the data connection, asked for with AUTH TLS.
  curl_easy_setopt(curl_, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  curl_easy_setopt(curl_, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
  curl_easy_setopt(curl_, CURLOPT_SSL_CTX_FUNCTION, &RemoteSession::onTlsContext);
  curl_easy_setopt(curl_, CURLOPT_SSL_CTX_DATA, this);
  const QString server = settings_.server.hostAndPort(settings_.port);
  // The pin file is read only before a connection exists; pinned_ then keeps the fingerprint until
  // close, including one pinned during this session.
  if (!connected_ && !settings_.pinFile.isEmpty()) {
    // An unreadable pin file pins nothing: the authorities decide.
    readPinnedCertificate(settings_.pinFile, server, pinned_);
  }
  // A pinned certificate is the server's identity, whatever names it holds.
  const bool pinnedIdentity = !pinned_.isEmpty() || settings_.acceptUnknownPeer;
  // 2 makes libcurl check the host name against the certificate; 0 leaves the name unchecked.
  curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, pinnedIdentity ? 0L : 2L);
}

void RemoteSession::prepareSsh() {
  // The known-hosts file lets libcurl compare the server's key, and onHostKey decides with that
  // comparison.
  curl_easy_setopt(curl_, CURLOPT_SSH_KNOWNHOSTS,
                   QFile::encodeName(settings_.knownHostsFile).constData());
  curl_easy_setopt(curl_, CURLOPT_SSH_KEYFUNCTION, &RemoteSession::onHostKey);
  curl_easy_setopt(curl_, CURLOPT_SSH_KEYDATA, this);
  if (settings_.user.isEmpty())
    curl_easy_setopt(curl_, CURLOPT_USERNAME, currentUserName().toUtf8().constData());
  // A password limits login to password and keyboard-interactive; without one, the agent or a key
  // file is used.
  if (!settings_.password.isEmpty()) {
    curl_easy_setopt(curl_, CURLOPT_SSH_AUTH_TYPES,
                     long(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    return;
  }
  curl_easy_setopt(curl_, CURLOPT_SSH_AUTH_TYPES,
                   long(CURLSSH_AUTH_AGENT | CURLSSH_AUTH_PUBLICKEY));
  const QString key =
      chooseSshKey(settings_.home, [](const QString &path) { return QFileInfo(path).isFile(); });
  if (!key.isEmpty()) {
    curl_easy_setopt(curl_, CURLOPT_SSH_PRIVATE_KEYFILE, QFile::encodeName(key).constData());
    curl_easy_setopt(curl_, CURLOPT_SSH_PUBLIC_KEYFILE, ""); // derived from the private key
  }
}

void RemoteSession::run(const QByteArray &url, std::function<void(CURLcode)> finished) {
  curl_easy_setopt(curl_, CURLOPT_URL, url.constData());
  const bool started = multi_.start(curl_, [this, finished](CURLcode rc) {
    // entry_ is read from the first completion that reports it, before finished runs, so the
    // callback's resolve already sees the login folder.
    if (entry_.isEmpty()) {
      char *path = nullptr;
      if (curl_easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &path) == CURLE_OK && path)
        entry_ = QString::fromUtf8(path);
    }
    finished(rc);
  });
  // A refused start still reports through finished, queued to the event loop, so done is never
  // called before the operation call returns.
  if (!started)
    QMetaObject::invokeMethod(
        this, [finished] { finished(CURLE_FAILED_INIT); }, Qt::QueuedConnection);
}

static QByteArray urlOf(const SessionSettings &s, const QString &path, bool folder) {
  return remoteUrl(s.server.protocol, s.server.host, s.port, path, folder);
}

TransferError RemoteSession::failure(CURLcode rc) const {
  // A trust refusal comes first, keeping its own text with the code that ended the operation; a
  // sink's write error comes next.
  if (trustError_.failed()) {
    TransferError error = trustError_;
    error.code = rc;
    return error;
  }
  if (!writeError_.isEmpty())
    return TransferError::local(writeError_);
  FailureFacts facts;
  facts.curlCode = rc;
  long reply = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply);
  facts.replyCode = reply;
  // mid(4) drops the reply code and its blank: "550 No such file" gives "No such file".
  facts.replyText = QString::fromUtf8(lastReply_.mid(4)).trimmed();
  if (rc == CURLE_USE_SSL_FAILED)
    facts.replyText = QString::fromUtf8(lastReply_); // the whole answer to AUTH TLS
  facts.curlText = QString::fromUtf8(errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(rc));
  long osError = 0;
  curl_easy_getinfo(curl_, CURLINFO_OS_ERRNO, &osError);
  facts.systemError = int(osError);
  switch (op_) {
  case Op::Cd: facts.operation = RemoteOperation::ChangeFolder; break;
  case Op::List: facts.operation = RemoteOperation::List; break;
  case Op::Stat: facts.operation = RemoteOperation::Stat; break;
  case Op::Get: facts.operation = RemoteOperation::Get; break;
  case Op::Delete: facts.operation = RemoteOperation::Delete; break;
  }
  facts.path = path_;
  facts.host = settings_.server.host;
  facts.port = settings_.port;
  facts.user = settings_.user;
  facts.sftp = settings_.server.protocol == TransferProtocol::Sftp;
  facts.withPassword = !settings_.password.isEmpty();
  facts.timeoutSeconds = settings_.timeoutSeconds;
  return describeFailure(facts);
}

void RemoteSession::changeFolder(const QString &path, Done done) {
  const QString target = resolve(path);
  prepare(Op::Cd, target);
  const bool sftp = settings_.server.protocol == TransferProtocol::Sftp;
  // SFTP has no folder change; reading the folder checks it is there.
  curl_easy_setopt(curl_, sftp ? CURLOPT_DIRLISTONLY : CURLOPT_NOBODY, 1L);
  run(urlOf(settings_, target, true), [this, path, done](CURLcode rc) {
    if (rc != CURLE_OK)
      return done(failure(rc));
    // A listing read by SFTP only to check the folder is dropped.
    data_.clear();
    // Example: path "logs" first goes out relative, as "/logs"; once entry_ is "/home/u", cwd_
    // becomes "/home/u/logs".
    cwd_ = resolve(path); // absolute now that the login folder is known
    done({});
  });
}

void RemoteSession::list(const QString &pattern, Listed done) {
  prepare(Op::List, cwd_);
  const QByteArray wanted = pattern.toUtf8();
  curl_easy_setopt(curl_, CURLOPT_DIRLISTONLY, 1L);
  // The plain listing: prepare resets the handle again, dropping any NLST request, and names are
  // matched with case.
  auto whole = [this, wanted, done] {
    prepare(Op::List, cwd_);
    curl_easy_setopt(curl_, CURLOPT_DIRLISTONLY, 1L);
    run(urlOf(settings_, cwd_, true), [this, wanted, done](CURLcode rc) {
      if (rc != CURLE_OK)
        return done(failure(rc), {});
      const QByteArray listing = std::exchange(data_, {});
      done({}, matchingNames(listing, wanted, 0));
    });
  };
  if (wanted.isEmpty() || settings_.server.protocol == TransferProtocol::Sftp)
    return whole();
  const QByteArray request = "NLST " + wanted;
  curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, request.constData());
  run(urlOf(settings_, cwd_, true), [this, wanted, done, whole](CURLcode rc) {
    long reply = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply);
    // A failed NLST falls back to the plain listing only when the server answered 400 or more and
    // no local write error occurred; other failures end the listing.
    if (rc != CURLE_OK && (reply < 400 || !writeError_.isEmpty()))
      return done(failure(rc), {});
    // Keep only what matches, should the server ignore the pattern; the
    // server's own matching may ignore case.
    QByteArray names;
    if (rc == CURLE_OK)
      names = matchingNames(std::exchange(data_, {}), wanted, FNM_CASEFOLD);
    // An empty match, from a server that listed nothing for the pattern or refused it, also falls
    // back to the plain listing.
    if (names.isEmpty())
      return whole();
    done({}, names);
  });
}

void RemoteSession::stat(const QString &path, bool withTime, Stated done) {
  const QString target = resolve(path);
  prepare(Op::Stat, target);
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl_, CURLOPT_FILETIME, withTime ? 1L : 0L);
  run(urlOf(settings_, target, false), [this, done](CURLcode rc) {
    if (rc != CURLE_OK)
      return done(failure(rc), {});
    RemoteFileInfo info;
    curl_off_t size = -1, time = -1;
    // libcurl answers -1 when it knows no size or time, and info then holds that -1.
    if (curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) == CURLE_OK)
      info.size = size;
    if (curl_easy_getinfo(curl_, CURLINFO_FILETIME_T, &time) == CURLE_OK)
      info.modified = time;
    done({}, info);
  });
}

void RemoteSession::get(const QString &path, qint64 offset, Sink sink, Done done) {
  const QString target = resolve(path);
  prepare(Op::Get, target);
  sink_ = std::move(sink);
  // received_ counts from the offset, so Received reports the position in the whole file, not this
  // call's bytes.
  received_ = offset;
  // Read to the end of the data: a log growing meanwhile is not cut at the
  // size the server announced.
  curl_easy_setopt(curl_, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  if (offset > 0 && settings_.server.protocol == TransferProtocol::Sftp) {
    curl_easy_setopt(curl_, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
  } else if (offset > 0) {
    // libcurl's own resume asks for the size first and stops there, and
    // with IGNORE_CONTENT_LENGTH sends no REST at all: say REST right
    // before RETR instead.
    prequote_ = curl_slist_append(nullptr, "REST " + QByteArray::number(offset));
    curl_easy_setopt(curl_, CURLOPT_PREQUOTE, prequote_);
  }
  run(urlOf(settings_, target, false), [this, offset, done](CURLcode rc) {
    sink_ = {};
    if (rc != CURLE_OK) {
      TransferError error = failure(rc);
      // offsetRefused marks a failure the resume caused: only with an offset, no local write
      // error, and one of the four resume codes.
      error.offsetRefused = offset > 0 && writeError_.isEmpty() &&
                            (rc == CURLE_QUOTE_ERROR || rc == CURLE_FTP_COULDNT_USE_REST ||
                             rc == CURLE_BAD_DOWNLOAD_RESUME || rc == CURLE_RANGE_ERROR);
      return done(error);
    }
    // A file with no bytes never calls onData, so ReceivingResponse is emitted here instead.
    if (!sawData_)
      emit StateReached(FtpState::ReceivingResponse);
    done({});
  });
}

void RemoteSession::remove(const QString &path, Done done) {
  const QString target = resolve(path);
  prepare(Op::Delete, target);
  const bool sftp = settings_.server.protocol == TransferProtocol::Sftp;
  // Quote commands go before the folder change, so the path is absolute.
  const QByteArray command = sftp ? "rm " + quotedSftpPath(target) : "DELE " + bytesOfName(target);
  curl_slist *commands = curl_slist_append(nullptr, command.constData());
  curl_easy_setopt(curl_, CURLOPT_QUOTE, commands);
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  // The URL is only the current folder; with NOBODY the operation runs just the quote command
  // there.
  run(urlOf(settings_, cwd_, true), [this, commands, done](CURLcode rc) {
    // The handle is told to drop the list before it is freed, as the handle keeps the pointer.
    curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    done(rc == CURLE_OK ? TransferError{} : failure(rc));
  });
}

size_t RemoteSession::onHeader(char *bytes, size_t size, size_t count, void *self) {
  auto *s = static_cast<RemoteSession *>(self);
  // Each call carries one reply line of the server; the last is kept for failure's text.
  QByteArray line(bytes, qsizetype(size * count));
  while (line.endsWith('\n') || line.endsWith('\r'))
    line.chop(1);
  s->lastReply_ = line;
  s->multi_.noteActivity();
  // A 220 greeting marks an FTP or FTPS connection as made; SFTP is marked in checkHostKey.
  if (!s->connected_ && line.startsWith("220")) {
    s->connected_ = true;
    emit s->StateReached(FtpState::Connected);
  }
  return size * count;
}

size_t RemoteSession::onData(char *bytes, size_t size, size_t count, void *self) {
  auto *s = static_cast<RemoteSession *>(self);
  const qsizetype n = qsizetype(size * count);
  s->multi_.noteActivity();
  if (!s->sawData_) {
    s->sawData_ = true;
    emit s->StateReached(FtpState::ReceivingResponse);
  }
  // A download's bytes go to the sink and are not kept; returning 0 makes libcurl end the transfer
  // with a write error, which writeError_ turns into a local failure.
  if (s->op_ == Op::Get) {
    if (s->sink_)
      if (QString error = s->sink_(bytes, n); !error.isEmpty()) {
        s->writeError_ = error;
        return 0;
      }
    s->received_ += n;
    emit s->Received(s->received_);
    return size * count;
  }
  // Other operations collect into data_, refused once the total would pass 67108864 bytes.
  if (s->data_.size() + n > kMaxListingBytes) {
    s->writeError_ = QStringLiteral("the listing is larger than %1 bytes").arg(kMaxListingBytes);
    return 0;
  }
  s->data_.append(bytes, n);
  return size * count;
}

int RemoteSession::onProgress(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return 0;
}

curl_socket_t RemoteSession::onOpenSocket(void *self, curlsocktype, struct curl_sockaddr *address) {
  auto *s = static_cast<RemoteSession *>(self);
  // The first socket of a new connection stands for a resolved host, so both states are emitted
  // once.
  if (!s->connected_ && !s->announced_) {
    s->announced_ = true;
    emit s->StateReached(FtpState::HostResolved);
    emit s->StateReached(FtpState::Connecting);
  }
  // SOCK_CLOEXEC keeps the socket from being inherited by programs started from this process.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

CURLcode RemoteSession::onTlsContext(CURL *, void *context, void *self) {
  auto *tls = static_cast<SSL_CTX *>(context);
  // The session is stored in the context so that onVerify, which OpenSSL calls without it, can
  // find it.
  SSL_CTX_set_ex_data(tls, sessionIndex(), self);
  SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, &RemoteSession::onVerify);
  return CURLE_OK;
}

int RemoteSession::onVerify(int preverifyOk, X509_STORE_CTX *store) {
  auto *ssl =
      static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto *s =
      ssl ? static_cast<RemoteSession *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), sessionIndex()))
          : nullptr;
  X509 *certificate = X509_STORE_CTX_get0_cert(store); // the server's own
  if (!s || !certificate)
    return 0;
  const QString why =
      QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
  const bool trusted = s->verifyCertificate(preverifyOk != 0, derOf(certificate), why);
  if (trusted)
    X509_STORE_CTX_set_error(store, X509_V_OK); // libcurl asks for the result later
  return trusted ? 1 : 0;
}

// Called for each certificate of the chain the server shows.
bool RemoteSession::verifyCertificate(bool chainOk, const QByteArray &der,
                                      const QString &authorityError) {
  CertificateFacts facts;
  facts.server = settings_.server.hostAndPort(settings_.port);
  facts.fingerprint = certificateFingerprint(der);
  facts.authorityVouches = chainOk;
  facts.authorityError = authorityError;
  facts.pinned = pinned_;
  facts.acceptUnknown = settings_.acceptUnknownPeer;
  facts.pinFile = settings_.pinFile;
  const TrustDecision decision = decideCertificate(facts);
  // When the decision is to pin, the fingerprint is written to the pin file first; if that fails
  // the certificate is refused with the file's error.
  if (decision.record == TrustDecision::Record::PinCertificate) {
    if (const Result r = pinCertificate(settings_.pinFile, facts.server, facts.fingerprint);
        !r.ok()) {
      trustError_ = TransferError::trust(CURLE_PEER_FAILED_VERIFICATION, r.error, {});
      return false;
    }
    pinned_ = facts.fingerprint;
    emit PeerAccepted(decision.text);
  }
  // Only the first refusal's text is kept, so a pin file error is not replaced by a later
  // decision.
  if (!decision.accept && !trustError_.failed())
    trustError_ =
        TransferError::trust(CURLE_PEER_FAILED_VERIFICATION, decision.text, decision.acceptOption);
  return decision.accept;
}

int RemoteSession::onHostKey(CURL *, const curl_khkey *, const curl_khkey *found,
                             curl_khmatch match, void *self) {
  auto *s = static_cast<RemoteSession *>(self);
  // A length of 0 means the key arrives as base64 text, decoded here to the raw blob.
  const QByteArray blob = found->len ? QByteArray(found->key, qsizetype(found->len))
                                     : QByteArray::fromBase64(found->key);
  return s->checkHostKey(blob, match) ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

bool RemoteSession::checkHostKey(const QByteArray &blob, int match) {
  HostKeyFacts facts;
  facts.host = settings_.server.host;
  facts.port = settings_.port;
  facts.key = SshHostKey{blob};
  // Any other match result, such as a missing entry, counts as an unknown host.
  facts.known = match == CURLKHMATCH_OK         ? KnownHost::Matches
                : match == CURLKHMATCH_MISMATCH ? KnownHost::Differs
                                                : KnownHost::Missing;
  facts.acceptUnknown = settings_.acceptUnknownPeer;
  facts.knownHostsFile = settings_.knownHostsFile;
  const TrustDecision decision = decideHostKey(facts);
  if (!decision.accept) {
    trustError_ =
        TransferError::trust(CURLE_PEER_FAILED_VERIFICATION, decision.text, decision.acceptOption);
    return false;
  }
  // An accepted new key is appended to the known-hosts file before login goes on; failing to write
  // it refuses the key.
  if (decision.record == TrustDecision::Record::AddKnownHost) {
    const QByteArray line = facts.key.knownHostsLine(facts.host, facts.port);
    if (const Result r = appendKnownHost(settings_.knownHostsFile, line); !r.ok()) {
      trustError_ = TransferError::trust(CURLE_PEER_FAILED_VERIFICATION, r.error, {});
      return false;
    }
    emit PeerAccepted(decision.text);
  }
  // SFTP gives no 220 greeting, so an accepted host key is what marks the connection as made.
  connected_ = true;
  emit StateReached(FtpState::Connected);
  return true;
}

} // namespace kestrum
