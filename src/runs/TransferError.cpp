/*
 * Turns the facts of a failed remote operation into a TransferError with words for the user.
 * describeFailure first handles a refused AUTH TLS. An FTP reply of 400 or above then gives a
 * Reply error worded by replyWords. Anything else, and any SFTP failure, gives a Transfer error
 * worded by libcurl's code in transferWords. isFileLevel finally marks whether only this one file
 * is lost. The three factories build the Trust, Local and Changed errors that do not come from
 * these facts.
 */
#include "TransferError.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <curl/curl.h>

namespace kestrum {

namespace {

QString where(const FailureFacts &f) {
  return QStringLiteral("%1 port %2").arg(f.host).arg(f.port);
}

// libcurl names the address it tried ("Failed to connect to H port P"):
// through a proxy that is the proxy's, which is the one to name.
QString attemptedAddress(const FailureFacts &f) {
  static const QRegularExpression tried(QStringLiteral("connect to (\\S+) port (\\d+)"));
  if (const auto match = tried.match(f.curlText); match.hasMatch())
    return match.captured(1) + QStringLiteral(" port ") + match.captured(2);
  return where(f);
}

QString connectReason(const FailureFacts &f) {
  switch (f.systemError) {
  case ECONNREFUSED: return QStringLiteral("nothing is listening there");
  case ENETUNREACH:
  case EHOSTUNREACH: return QStringLiteral("the network cannot reach it");
  case ETIMEDOUT: return QStringLiteral("it does not answer");
  // An errno of 0 means no connect error was recorded, so both likely reasons are named.
  case 0: return QStringLiteral("nothing is listening there or the network cannot reach it");
  default: return QString::fromLocal8Bit(std::strerror(f.systemError));
  }
}

QString userWords(const FailureFacts &f) {
  return f.user.isEmpty() ? QStringLiteral("the anonymous login")
                          : QStringLiteral("user \"%1\"").arg(f.user);
}

QString withServerWords(const QString &text, const FailureFacts &f) {
  const QString reply = f.replyText.trimmed();
  // With the reply "  Permission denied " the text ends in " (the server said: Permission
  // denied)". A blank reply adds nothing.
  return reply.isEmpty() ? text : text + QStringLiteral(" (the server said: ") + reply + ')';
}

QString replyWords(const FailureFacts &f) {
  const long code = f.replyCode;
  // 530 is a refused login, and 331 or 332 means the server still wanted a password or account
  // when the request failed.
  if (code == 530 || code == 331 || code == 332)
    return withServerWords(f.user.isEmpty()
                               ? QStringLiteral("the server refused the anonymous login")
                               : QStringLiteral("the server refused the password for "
                                                "user \"%1\"")
                                     .arg(f.user),
                           f);
  if (code == 421)
    return withServerWords(QStringLiteral("the server closed the session"), f);
  // 500 and above, or 450, is worded by the operation that failed. Other codes from 400 up, and
  // any operation outside the enum, fall through to the general refusal.
  if (code >= 500 || code == 450) {
    switch (f.operation) {
    case RemoteOperation::ChangeFolder:
      return withServerWords(
          QStringLiteral("there is no folder %1 on the server, or it may not be read").arg(f.path),
          f);
    case RemoteOperation::List:
      return withServerWords(QStringLiteral("the server refused to list the folder"), f);
    case RemoteOperation::Stat:
    case RemoteOperation::Get:
      return withServerWords(QStringLiteral("the server refused to send %1").arg(f.path), f);
    case RemoteOperation::Delete:
      return withServerWords(QStringLiteral("the server refused to delete %1").arg(f.path), f);
    }
  }
  return withServerWords(QStringLiteral("the server refused the request"), f);
}

QString transferWords(const FailureFacts &f) {
  switch (f.curlCode) {
  case CURLE_COULDNT_RESOLVE_HOST:
    return QStringLiteral("cannot find the server %1: no such name is known").arg(f.host);
  case CURLE_COULDNT_RESOLVE_PROXY:
    return QStringLiteral("cannot find the proxy server (%1)").arg(f.curlText);
  case CURLE_COULDNT_CONNECT:
    return QStringLiteral("cannot connect to %1: %2").arg(attemptedAddress(f), connectReason(f));
  case CURLE_OPERATION_TIMEDOUT:
    // 1 gives "1 second" and 30 gives "30 seconds".
    return QStringLiteral("%1 did not answer within %2 (the profile's time-out)")
        .arg(where(f), f.timeoutSeconds == 1 ? QStringLiteral("1 second")
                                             : QStringLiteral("%1 seconds").arg(f.timeoutSeconds));
  case CURLE_LOGIN_DENIED:
    // An SFTP login without a password used keys, so the refusal names the agent's keys and the
    // default key file, not a password.
    if (f.sftp && !f.withPassword)
      return QStringLiteral("the server refused the login of %1 with the SSH agent's keys and "
                            "the default key file")
          .arg(userWords(f));
    return QStringLiteral("the server refused the password for %1").arg(userWords(f));
  case CURLE_REMOTE_FILE_NOT_FOUND:
    return f.operation == RemoteOperation::ChangeFolder
               ? QStringLiteral("there is no folder %1 on the server").arg(f.path)
               : QStringLiteral("there is no file %1 on the server").arg(f.path);
  case CURLE_REMOTE_ACCESS_DENIED:
    return QStringLiteral("the server denies access to %1").arg(f.path);
  case CURLE_PARTIAL_FILE:
  case CURLE_RECV_ERROR:
  case CURLE_SEND_ERROR:
  case CURLE_GOT_NOTHING:
    // For a Get the text reads, for example, "the connection to HOST port 21 broke off while
    // /logs/a.log was fetched".
    return QStringLiteral("the connection to %1 broke off%2")
        .arg(where(f), f.operation == RemoteOperation::Get
                           ? QStringLiteral(" while %1 was fetched").arg(f.path)
                           : QString());
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_FTP_WEIRD_PASV_REPLY:
  case CURLE_FTP_WEIRD_227_FORMAT:
    return QStringLiteral("the server at %1 does not answer as an FTP server does (%2)")
        .arg(where(f), f.curlText);
  case CURLE_FTP_CANT_GET_HOST:
  case CURLE_FTP_ACCEPT_FAILED:
  case CURLE_FTP_PORT_FAILED:
    return QStringLiteral("cannot open the data connection to %1 (%2)").arg(where(f), f.curlText);
  case CURLE_SSL_CONNECT_ERROR:
    return QStringLiteral("the secure connection to %1 failed (%2)").arg(where(f), f.curlText);
  case CURLE_SSH:
    return QStringLiteral("the SSH session with %1 failed (%2)").arg(where(f), f.curlText);
  default: return QStringLiteral("the transfer with %1 failed (%2)").arg(where(f), f.curlText);
  }
}

// A failure of a file operation that leaves the session usable: the server
// refused the file, or its transfer broke off or stalled (the next file
// connects anew, and fails at once when the server is gone).
bool isFileLevel(const TransferError &e, RemoteOperation operation) {
  // A failed folder change or listing is never limited to one file, whatever the code.
  if (operation == RemoteOperation::ChangeFolder || operation == RemoteOperation::List)
    return false;
  switch (e.kind) {
  case TransferError::Kind::Reply:
    // These FTP replies refuse or abort a single file: 426, 450, 451, 550, 551 and 553.
    return e.code == 426 || e.code == 450 || e.code == 451 || e.code == 550 || e.code == 551 ||
           e.code == 553;
  case TransferError::Kind::Transfer:
    return e.code == CURLE_REMOTE_FILE_NOT_FOUND || e.code == CURLE_REMOTE_ACCESS_DENIED ||
           e.code == CURLE_PARTIAL_FILE || e.code == CURLE_OPERATION_TIMEDOUT ||
           e.code == CURLE_RECV_ERROR || e.code == CURLE_FILESIZE_EXCEEDED;
  default: return false;
  }
}

} // namespace

TransferError TransferError::trust(int code, const QString &text, const QString &acceptOption) {
  // oneFile stays false, so an untrusted server stops the whole session.
  return {Kind::Trust, code, text, acceptOption};
}

TransferError TransferError::local(const QString &text) {
  // The code is fixed at CURLE_WRITE_ERROR and oneFile is set, so the session goes on with the
  // next file.
  return {Kind::Local, CURLE_WRITE_ERROR, text, {}, true};
}

TransferError TransferError::changed(const QString &text) {
  // The code is fixed at CURLE_PARTIAL_FILE, and like a local failure it concerns one file only.
  return {Kind::Changed, CURLE_PARTIAL_FILE, text, {}, true};
}

TransferError describeFailure(const FailureFacts &facts) {
  // This is checked before the reply code, so the AUTH TLS refusal never becomes a Reply error,
  // and oneFile stays false.
  if (facts.curlCode == CURLE_USE_SSL_FAILED)
    return {TransferError::Kind::Transfer,
            facts.curlCode,
            QStringLiteral("the server offers no TLS (its answer to AUTH TLS: %1), which an "
                           "ftps:// server must")
                .arg(facts.replyText),
            {}};
  TransferError error;
  // SFTP never has FTP replies, so a leftover replyCode there is ignored.
  if (facts.replyCode >= 400 && !facts.sftp)
    error = {TransferError::Kind::Reply, int(facts.replyCode), replyWords(facts), {}};
  else
    error = {TransferError::Kind::Transfer, facts.curlCode, transferWords(facts), {}};
  // This runs after kind and code are set, because isFileLevel reads both.
  error.oneFile = isFileLevel(error, facts.operation);
  return error;
}

} // namespace kestrum
