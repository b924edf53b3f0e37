#pragma once

#include "SshHostKeys.h"

#include <QString>

#include <functional>

namespace kestrum {

// Whether a server is trusted, and what to say and record about it. Pure
// decisions: the caller gathers the facts and carries out the record.
struct TrustDecision {
  enum class Record { Nothing, PinCertificate, AddKnownHost };
  bool accept = false;
  Record record = Record::Nothing;
  // Refused: why, with the fingerprint; accepted and recorded: the notice.
  QString text;
  // Refused: the kestrum-cli fetch option that would accept the server.
  QString acceptOption;
};

// An FTPS server's certificate, as its TLS handshake showed it.
struct CertificateFacts {
  QString server;                // "host:port"
  QString fingerprint;           // SHA-256 of the server's own certificate
  bool authorityVouches = false; // the system's authorities verify the chain
  QString authorityError;        // why not, when they do not
  QString pinned;                // the fingerprint pinned for the server, or empty
  bool acceptUnknown = false;
  QString pinFile;
};

// A pinned server must show exactly its pinned certificate (an accepted
// change pins the new one); an unpinned one is trusted when the system's
// authorities vouch for it, or pinned when accepting is asked for.
TrustDecision decideCertificate(const CertificateFacts &facts);

// How an SSH server's host key compares with the known_hosts file.
enum class KnownHost { Matches, Differs, Missing };

struct HostKeyFacts {
  QString host;
  int port = 22;
  SshHostKey key;
  KnownHost known = KnownHost::Missing;
  bool acceptUnknown = false;
  QString knownHostsFile;
};

// A known key is trusted; a changed one never (not even when accepting);
// an unknown one only when accepting, and it is then added to the file.
TrustDecision decideHostKey(const HostKeyFacts &facts);

// The SSH key file a login without password offers, as ssh picks it: the
// first of ~/.ssh/id_ed25519, id_ecdsa, id_rsa that is a file; empty when
// none is (the SSH agent's keys are offered all the same).
QString chooseSshKey(const QString &home, const std::function<bool(const QString &)> &isFile);

} // namespace kestrum
