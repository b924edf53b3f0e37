/*
 * Makes pure trust decisions for FTPS certificates and SSH host keys and picks the default SSH key
 * file. decideCertificate tries in turn a matching pin, an accept request (which pins), a
 * mismatched pin (refused), and then the system's authorities. decideHostKey follows the
 * known_hosts state, and only a missing key can be accepted.
 */
#include "TransferTrust.h"

namespace kestrum {

TrustDecision decideCertificate(const CertificateFacts &f) {
  TrustDecision d;
  // An empty pin never matches, even an empty fingerprint.
  if (!f.pinned.isEmpty() && f.fingerprint == f.pinned) {
    d.accept = true;
    return d;
  }
  // This comes before the mismatch check, so accepting replaces a changed pin with the new
  // fingerprint.
  if (f.acceptUnknown) {
    d.accept = true;
    d.record = TrustDecision::Record::PinCertificate;
    d.text = QStringLiteral("accepted the certificate of %1, SHA-256 fingerprint %2 (pinned in %3)")
                 .arg(f.server, f.fingerprint, f.pinFile);
    return d;
  }
  d.acceptOption = QStringLiteral("--accept-certificate");
  if (!f.pinned.isEmpty()) {
    d.text = QStringLiteral("the certificate of %1 is not the one accepted before (%2); its "
                            "SHA-256 fingerprint is %3")
                 .arg(f.server, f.pinned, f.fingerprint);
    return d;
  }
  if (f.authorityVouches) {
    d.accept = true;
    // The option set above is cleared because this server is accepted.
    d.acceptOption.clear();
    return d;
  }
  d.text =
      QStringLiteral("the certificate of %1 is not trusted (%2); its SHA-256 fingerprint is %3")
          .arg(f.server, f.authorityError, f.fingerprint);
  return d;
}

TrustDecision decideHostKey(const HostKeyFacts &f) {
  TrustDecision d;
  // Port 22 gives the plain host, and port 2222 gives "[HOST]:2222", the form ssh-keygen -R
  // expects.
  const QString name = f.port == 22 ? f.host : QStringLiteral("[%1]:%2").arg(f.host).arg(f.port);
  const QString shown = f.key.type() + QLatin1Char(' ') + f.key.fingerprint();
  switch (f.known) {
  case KnownHost::Matches: d.accept = true; return d;
  // A changed key is refused even when acceptUnknown is set, and no accept option is offered.
  case KnownHost::Differs:
    d.text = QStringLiteral("the host key of %1 has changed: the server shows %2, not the key %3 "
                            "holds for it; this may be an attack. If the server's key was "
                            "replaced, remove the old one with: ssh-keygen -R \"%1\"")
                 .arg(name, shown, f.knownHostsFile);
    return d;
  case KnownHost::Missing:
    if (!f.acceptUnknown) {
      d.text = QStringLiteral("the host key of %1 is unknown: %2 is not in %3")
                   .arg(name, shown, f.knownHostsFile);
      d.acceptOption = QStringLiteral("--accept-host-key");
      return d;
    }
    d.accept = true;
    d.record = TrustDecision::Record::AddKnownHost;
    d.text = QStringLiteral("accepted the host key of %1, %2 (added to %3)")
                 .arg(name, shown, f.knownHostsFile);
    return d;
  }
  // This is reached only for a value outside the enum, and gives a refusal with no text.
  return d;
}

QString chooseSshKey(const QString &home, const std::function<bool(const QString &)> &isFile) {
  for (const char *name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
    const QString path = home + QStringLiteral("/.ssh/") + QLatin1String(name);
    if (isFile(path))
      return path;
  }
  return {};
}

} // namespace kestrum
