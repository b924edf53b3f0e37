#pragma once

#include <QString>

namespace kestrum {

// What a failed remote operation was doing, for the words of its error.
enum class RemoteOperation { ChangeFolder, List, Stat, Get, Delete };

// Everything known about a failure: libcurl's result and text, the last
// reply of an FTP server, and what was being done where.
struct FailureFacts {
  int curlCode = 0;
  long replyCode = 0;  // the FTP server's last reply code, 0 when none
  QString replyText;   // that reply's text, without the code
  QString curlText;    // libcurl's own message
  int systemError = 0; // errno of a failed connect
  RemoteOperation operation = RemoteOperation::ChangeFolder;
  QString path; // the remote path operated on
  QString host; // as the user gave it
  int port = 0;
  QString user; // empty: anonymous (FTP) or the local user (SFTP)
  bool sftp = false;
  bool withPassword = false;
  int timeoutSeconds = 0;
};

// One failure of the transfer layer: an FTP reply (code 400 and above) or a
// failed transfer (libcurl's error number), said in words a user follows.
struct TransferError {
  enum class Kind {
    None,
    Reply,    // the server answered with a failure reply
    Transfer, // no reply: connection, time-out, broken transfer, protocol
    Trust,    // the server's certificate or host key was not trusted
    Local,    // the local file could not be written
    Changed,  // the remote file changed while it was fetched
  };
  Kind kind = Kind::None;
  int code = 0; // the reply code for Reply, else libcurl's error number
  QString text;
  // For Trust: the kestrum-cli fetch option that accepts the server.
  QString acceptOption;
  // The failure concerns one file only (refused, cut off, changed, not
  // written); the session can go on with others.
  bool oneFile = false;
  // A GET from an offset failed because the server cannot start there (no
  // REST): the whole file can still be fetched.
  bool offsetRefused = false;

  bool failed() const { return kind != Kind::None; }
  bool concernsOneFile() const { return oneFile; }

  static TransferError trust(int code, const QString &text, const QString &acceptOption);
  static TransferError local(const QString &text);
  static TransferError changed(const QString &text);
};

// The error that the facts make, in words.
TransferError describeFailure(const FailureFacts &facts);

} // namespace kestrum
