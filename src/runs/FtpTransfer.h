#pragma once

#include <QObject>
#include <QString>

#include "TransferError.h"

#include <deque>
#include <memory>

namespace kestrum {

class RemoteSession;

// The tag of a GET's part file (".NAME.download-XXXXXX"); distinct from the
// report's ".NAME.part-XXXXXX", which a download never touches.
inline const QString kDownloadPartTag = QStringLiteral("download");

// The states that FtpTransfer::StateChanged reports, with the numbers an
// Internet transfer control gives them.
enum class FtpState : int {
  None = 0, // nothing to report
  ResolvingHost = 1,
  HostResolved = 2,
  Connecting = 3,
  Connected = 4,
  ReceivingResponse = 7,
  Disconnecting = 9,
  Disconnected = 10,
  Error = 11,
  ResponseCompleted = 12,
};

// One FTP, FTPS or SFTP session driven by command strings, in the manner of
// an Internet transfer control:
//   "CD dir"              change the remote directory
//   "DIR pattern"         list the names matching pattern (see below)
//   "GET remote local"    fetch remote into the local file
//   "DELETE path"         delete a remote file
//   "CLOSE", "QUIT"       end the session
// Commands run one after the other on the owner's event loop (RemoteSession
// over CurlMulti: no thread, no polling); the owner never blocks on the
// network. State changes arrive as StateChanged, between other events: 1-4 while the
// first command connects, 7 when the reply or data arrives, 12 when the
// command completed, 11 when it failed (ResponseCode / ResponseInfo tell
// why), 9 and 10 when CLOSE or QUIT end a connection.
//
// The response of "DIR pattern" (read with GetChunk) is the matching names,
// each ended by CR LF, and one more empty CR LF-terminated line. The pattern
// goes to the server as it stands; when the server refuses it or lists
// nothing for it, the whole directory is listed and the pattern (shell-style
// wildcards) is matched here.
//
// "GET" writes to a hidden part file beside the local name
// (".NAME.download-XXXXXX", locked while it is written) and renames it over
// the name only when the transfer completed (ReplacingFile), so a broken
// transfer never leaves a partial file nor cuts an older one. It reads to the end of the data, not
// to the size the server announced, then asks the file's size again: a file
// that changed during its transfer is fetched once more, then reported
// (code 18). "DELETE" of the file just fetched first checks that the server
// still holds as many bytes as were fetched.
//
// The protocol comes from RemoteHost's prefix (RemoteServer): plain FTP,
// FTPS (AUTH TLS, every connection protected, refused when the server offers
// no TLS) or SFTP (listing the folder and matching the pattern here, "rm"
// for DELETE). An FTPS certificate must be vouched for by the system's
// authorities or be the one pinned for the server in CertificatePinFile; an
// SFTP host key must be in the user's known_hosts. Either refusal fails the
// first command before any password is sent, with the fingerprint in
// ResponseInfo and AcceptOption naming the kestrum-cli option that accepts
// it. SFTP logs in with Password, or when it is empty with the SSH agent or
// the user's default key (~/.ssh/id_ed25519, id_ecdsa, id_rsa); an empty
// UserName is the local user's name there.
class FtpTransfer : public QObject {
  Q_OBJECT
public:
  explicit FtpTransfer(QObject *parent = nullptr);
  ~FtpTransfer() override;

  // Read when a command starts.
  QString RemoteHost;
  int RemotePort = 21;
  QString UserName; // empty: anonymous
  QString Password;
  QString Proxy;          // empty: the environment's proxy settings apply
  int RequestTimeout = 0; // seconds a reply may keep us waiting; 0: no limit
  // A GET's file reaches the disk before it takes its name. Costly for large
  // files; needed when the remote copy is deleted next.
  bool DurableGet = true;
  // A GET whose local file exists fetches only what changed: the local and
  // the remote file are compared by size and time (SIZE and MDTM, or the
  // SFTP stat). The same → nothing is fetched. Grown, with the local copy's
  // last 64 KiB equal to the server's bytes there → only the bytes behind
  // it are fetched and appended to a copy of the local file. Anything else,
  // or a server that tells no time or cannot start at an offset (no REST)
  // → the whole file. Every file fetched gets the server's time, so the
  // next comparison holds. Either way the file takes its name only whole.
  bool FetchChangedOnly = false;
  // Trust of FTPS and SFTP servers (read when a command starts).
  QString CertificatePinFile; // empty: no certificate is pinned or accepted
  QString KnownHostsFile;     // empty: the user's ~/.ssh/known_hosts
  // An untrusted certificate or unknown host key is accepted: pinned, or
  // added to known_hosts, and PeerAccepted tells which. A changed host key
  // is refused all the same.
  bool AcceptUnknownPeer = false;

  // Queues a command behind the running one. False (nothing queued) for an
  // unknown command or when no host is set.
  bool Execute(const QString &command);
  // Abandons the running command and the queued ones; no state change of
  // theirs is reported any more. A GET's temporary file is removed.
  void Cancel();
  bool StillExecuting() const { return pending_ > 0; }
  // The last failure was about one file only (refused, changed, not
  // written): the session can go on with other files.
  bool FailureConcernsOneFile() const { return oneFile_; }

  // What the last GET that completed did.
  struct GetResult {
    enum class Kind { Whole, Unchanged, Resumed };
    Kind kind = Kind::Whole;
    qint64 kept = 0;     // Resumed: bytes of the local copy kept
    qint64 received = 0; // bytes that arrived beyond those kept
  };
  GetResult LastGet() const { return lastGet_; }

  // The next at most size characters of the last command's response; an
  // empty string once it is all read.
  QString GetChunk(int size);
  // The server's reply code of the failure, or for a failure without a
  // refusing reply (no connection, time-out, broken transfer, local file)
  // libcurl's error number; ResponseInfo says what happened in words
  // (TransferError). Both are 0 and empty after a completion.
  int ResponseCode() const { return responseCode_; }
  QString ResponseInfo() const { return responseInfo_; }
  // After a failure because the server was not trusted: the kestrum-cli
  // fetch option that accepts it ("--accept-certificate" or
  // "--accept-host-key"); otherwise empty.
  QString AcceptOption() const { return acceptOption_; }

signals:
  void StateChanged(kestrum::FtpState state);
  // A server's certificate or host key was accepted (AcceptUnknownPeer);
  // text says which, with its fingerprint and where it was recorded.
  void PeerAccepted(const QString &text);
  // Bytes of the running GET's file received, of its size on the server
  // (-1 when the server does not tell); for a resumed file, of the bytes it
  // lacked.
  void Progress(qint64 done, qint64 total);

private:
  struct Job;
  struct Fetch;

  void startNext();
  void runGet(const std::shared_ptr<Fetch> &fetch);
  void receive(const std::shared_ptr<Fetch> &fetch);
  void completeGet(const std::shared_ptr<Fetch> &fetch);
  void runDelete(const QString &path);
  void finish(const TransferError &error, const QString &response = {});
  void post(FtpState state);

  std::unique_ptr<RemoteSession> session_;
  std::deque<Job> jobs_;
  bool running_ = false;
  quint64 generation_ = 0;
  // The file the last GET fetched (resolved path) and its length.
  QString fetchedPath_;
  qint64 fetchedBytes_ = -1;
  GetResult lastGet_;
  qint64 progressBase_ = 0; // bytes of a resumed file that the local copy holds
  qint64 progressDone_ = 0, progressTotal_ = -1;
  bool progressPosted_ = false;

  int pending_ = 0; // queued, running, and ended but not yet reported
  int responseCode_ = 0;
  QString responseInfo_;
  QString acceptOption_;
  bool oneFile_ = false;
  QString response_;
  qsizetype responseRead_ = 0;
};

} // namespace kestrum
