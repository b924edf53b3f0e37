#pragma once

#include "CurlMulti.h"
#include "FtpTransfer.h"
#include "RemoteServer.h"
#include "TransferError.h"

#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct x509_store_ctx_st;

namespace kestrum {

// How to reach and trust the server; read when an operation starts.
struct SessionSettings {
  RemoteServer server;
  int port = 21;
  QString user, password; // empty user: anonymous (FTP) or the local user (SFTP)
  QString proxy;          // empty: the environment's proxy settings apply
  int timeoutSeconds = 0; // bounds every wait, connect included; 0: none
  QString pinFile, knownHostsFile, home;
  bool acceptUnknownPeer = false;
};

// A remote file's size and modification time (-1 where the server does
// not tell: FTP without SIZE or MDTM).
struct RemoteFileInfo {
  qint64 size = -1;
  qint64 modified = -1; // seconds since 1970 (UTC)
};

// One FTP, FTPS or SFTP session with typed operations, each asynchronous on
// the event loop (CurlMulti): its callback runs once when it ends, with
// TransferError::failed() false on success. One operation runs at a time.
// The connection stays open between operations until close().
class RemoteSession : public QObject {
  Q_OBJECT
public:
  using Done = std::function<void(const TransferError &)>;
  // The names, each ended by CR LF.
  using Listed = std::function<void(const TransferError &, const QByteArray &names)>;
  using Stated = std::function<void(const TransferError &, const RemoteFileInfo &)>;
  // Takes a GET's bytes as they arrive; a non-empty text stops the
  // transfer with that local error.
  using Sink = std::function<QString(const char *data, qint64 size)>;

  explicit RemoteSession(QObject *parent = nullptr);
  ~RemoteSession() override;

  void configure(const SessionSettings &settings) { settings_ = settings; }
  const SessionSettings &settings() const { return settings_; }

  void changeFolder(const QString &path, Done done);
  // The names in the current folder matching the shell pattern: the
  // pattern goes to an FTP server as it stands (NLST); when the server
  // refuses it or lists nothing, the folder is listed whole and matched
  // here. ".", ".." and empty names are left out.
  void list(const QString &pattern, Listed done);
  // Size and (with time) modification time; the time costs FTP a command.
  void stat(const QString &path, bool withTime, Stated done);
  // The file's bytes from offset on, to the end of the data (not to a size
  // the server announced).
  void get(const QString &path, qint64 offset, Sink sink, Done done);
  void remove(const QString &path, Done done);
  // Ends the running operation without its callback.
  void abort();
  // Ends the connection (FTP: QUIT). The next operation connects anew.
  void close();
  bool connected() const { return connected_; }
  bool busy() const;
  // The remote path that path means from the current folder.
  QString resolve(const QString &path) const;

signals:
  // As the connection is made: ResolvingHost, HostResolved, Connecting,
  // Connected; ReceivingResponse when the first data of an operation
  // arrives. Emitted from inside libcurl: receivers must not start
  // operations directly (queue them).
  void StateReached(kestrum::FtpState state);
  void PeerAccepted(const QString &text);
  // Bytes of the running GET received so far (offset included).
  void Received(qint64 bytes);

private:
  enum class Op { Cd, List, Stat, Get, Delete };

  void prepare(Op op, const QString &path);
  void prepareTls();
  void prepareSsh();
  void run(const QByteArray &url, std::function<void(CURLcode)> finished);
  TransferError failure(CURLcode rc) const;

  static size_t onHeader(char *bytes, size_t size, size_t count, void *self);
  static size_t onData(char *bytes, size_t size, size_t count, void *self);
  static int onProgress(void *self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t);
  static curl_socket_t onOpenSocket(void *self, curlsocktype, struct curl_sockaddr *address);
  static CURLcode onTlsContext(CURL *, void *context, void *self);
  static int onHostKey(CURL *, const struct curl_khkey *, const struct curl_khkey *found,
                       enum curl_khmatch match, void *self);
  static int onVerify(int preverifyOk, ::x509_store_ctx_st *store);
  bool verifyCertificate(bool chainOk, const QByteArray &der, const QString &authorityError);
  bool checkHostKey(const QByteArray &blob, int match);

  SessionSettings settings_;
  CurlMulti multi_;
  CURL *curl_ = nullptr;
  bool connected_ = false;
  bool announced_ = false; // HostResolved and Connecting said for this connection
  QString cwd_, entry_;    // current and login folder
  QString pinned_;         // the certificate pinned for the server

  // Per operation.
  Op op_ = Op::Cd;
  QString path_;
  bool sawData_ = false;
  QByteArray data_;
  Sink sink_;
  qint64 received_ = 0;
  QString writeError_;
  TransferError trustError_;
  QByteArray lastReply_;
  curl_slist *prequote_ = nullptr; // commands said right before a GET's RETR
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

} // namespace kestrum
