/*
 * Stores, finds and removes download passwords in the desktop's Secret Service through libsecret,
 * keyed by the server, port, user and protocol of a profile's download settings. keyringAccountOf
 * turns a profile into that key, and WithKeyringPassword uses it to fill an empty profile
 * password. SecretServiceKeyring first asks the session bus whether a Secret Service exists and
 * keeps that answer. When there is none, Find, Store and Forget return the reason in words and do
 * not call libsecret.
 */
#include "PasswordKeyring.h"

#include "RemoteServer.h"

// GLib's headers use "signals" as a member name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace kestrum {
namespace {

constexpr const char *kSecretService = "org.freedesktop.secrets";
// How long the bus may take to say whether a keyring service is there.
constexpr int kProbeTimeoutMs = 3000;

// The entries' schema: one password per server, port, user and protocol.
const SecretSchema *passwordSchema() {
  // Built once and returned by address on every call; the attribute list ends with an entry whose
  // name is null, and the trailing zeros and nulls fill libsecret's remaining fields.
  static const SecretSchema schema = {"org.kestrum.DownloadPassword",
                                      SECRET_SCHEMA_NONE,
                                      {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// Owns a GError and hands out its message.
struct ErrorHolder {
  // libsecret fills this through &error; g_clear_error frees it and leaves null, so the destructor
  // serves both failed and successful calls.
  GError *error = nullptr;
  ~ErrorHolder() { g_clear_error(&error); }
  QString text() const {
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
  }
};

// The account's attributes in the form libsecret's calls take them.
struct Attributes {
  // The UTF-8 copies live as long as this object, so the constData pointers handed to libsecret's
  // variadic calls stay valid through each call.
  explicit Attributes(const KeyringAccount &account)
      : server(account.server.toUtf8()), user(account.user.toUtf8()),
        protocol(account.protocol.toUtf8()), port(account.port) {}
  QByteArray server, user, protocol;
  int port;
};

const char *protocolName(TransferProtocol protocol) {
  switch (protocol) {
  case TransferProtocol::Ftp: return "ftp";
  case TransferProtocol::Ftps: return "ftps";
  case TransferProtocol::Sftp: return "sftp";
  // Unknown yields null, which keyringAccountOf takes as no account.
  case TransferProtocol::Unknown: break;
  }
  return nullptr;
}

// True when the bus answers that name has an owner or can be started.
bool busKnowsName(GDBusConnection *bus, const char *method, const char *name, bool inList) {
  GError *error = nullptr;
  // With inList the call is ListActivatableNames, which takes no argument and answers a list of
  // names; otherwise it is NameHasOwner with the name, answering a boolean. A bus error or timeout
  // counts as not known.
  GVariant *reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      inList ? nullptr : g_variant_new("(s)", name), nullptr, G_DBUS_CALL_FLAGS_NONE,
      kProbeTimeoutMs, nullptr, &error);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  bool known = false;
  if (inList) {
    GVariantIter *names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar *each = nullptr;
    while (g_variant_iter_loop(names, "&s", &each))
      known = known || g_strcmp0(each, name) == 0;
    g_variant_iter_free(names);
  } else {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    known = owned;
  }
  g_variant_unref(reply);
  return known;
}

} // namespace

QString KeyringAccount::label() const {
  return QStringLiteral("Kestrum download password for %1@%2:%3 (%4)")
      .arg(user, server, QString::number(port), protocol);
}

KeyringAccount keyringAccountOf(const ProfileSettings &settings) {
  const RemoteServer remote = parseRemoteServer(settings.FtpServer);
  const char *protocol = protocolName(remote.protocol);
  const int port = remote.port(settings.FtpPort);
  // An empty account comes back when the text names no host, an unknown protocol or port 0; the
  // host is lowered so entries match whatever case the profile used.
  if (remote.host.isEmpty() || !protocol || port == 0)
    return {};
  return {remote.host.toLower(), port, settings.FtpUser, QString::fromLatin1(protocol)};
}

QString SecretServiceKeyring::Unavailable() {
  if (probed_)
    return unavailable_;
  // Set before probing, so the bus is asked once per object; a keyring started later is not seen
  // by the same object, and an empty unavailable_ means usable.
  probed_ = true;
  // Asked of the bus rather than of libsecret, so that a desktop without a
  // keyring service is told quickly and nothing is started or prompted.
  GError *error = nullptr;
  GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    unavailable_ = QStringLiteral("no desktop keyring: no session bus is running");
    return unavailable_;
  }
  // The service counts as present when the name has an owner now or the bus can start it on
  // demand; only then does unavailable_ stay empty.
  if (!busKnowsName(bus, "NameHasOwner", kSecretService, false) &&
      !busKnowsName(bus, "ListActivatableNames", kSecretService, true))
    unavailable_ = QStringLiteral("no desktop keyring: no Secret Service is running");
  g_object_unref(bus);
  return unavailable_;
}

KeyringLookup SecretServiceKeyring::Find(const KeyringAccount &account) {
  if (const QString why = Unavailable(); !why.isEmpty())
    return {false, {}, why};
  const Attributes a(account);
  ErrorHolder error;
  gchar *password = secret_password_lookup_sync(
      passwordSchema(), nullptr, &error.error, "server", a.server.constData(), "port", a.port,
      "user", a.user.constData(), "protocol", a.protocol.constData(), nullptr);
  // A read error gives found false with the error text; no entry gives found false with no error.
  if (error.error)
    return {false, {}, QStringLiteral("the keyring could not be read: ") + error.text()};
  if (!password)
    return {};
  KeyringLookup found{true, QString::fromUtf8(password), {}};
  secret_password_free(password);
  return found;
}

Result SecretServiceKeyring::Store(const KeyringAccount &account, const QString &password) {
  if (const QString why = Unavailable(); !why.isEmpty())
    return Result::failure(why);
  const Attributes a(account);
  const QByteArray label = account.label().toUtf8();
  QByteArray secret = password.toUtf8();
  ErrorHolder error;
  const gboolean stored = secret_password_store_sync(
      passwordSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(), nullptr,
      &error.error, "server", a.server.constData(), "port", a.port, "user", a.user.constData(),
      "protocol", a.protocol.constData(), nullptr);
  // The UTF-8 copy of the password is overwritten once libsecret has been given it, so its bytes
  // do not linger in this buffer.
  secret.fill('\0');
  if (!stored)
    return Result::failure(QStringLiteral("the keyring did not store the password: ") +
                           error.text());
  return Result::success();
}

Result SecretServiceKeyring::Forget(const KeyringAccount &account) {
  if (const QString why = Unavailable(); !why.isEmpty())
    return Result::failure(why);
  const Attributes a(account);
  ErrorHolder error;
  secret_password_clear_sync(passwordSchema(), nullptr, &error.error, "server",
                             a.server.constData(), "port", a.port, "user", a.user.constData(),
                             "protocol", a.protocol.constData(), nullptr);
  // Only an error fails; the call's return value is not checked, so clearing when no entry matches
  // still succeeds.
  if (error.error)
    return Result::failure(QStringLiteral("the keyring did not remove the password: ") +
                           error.text());
  return Result::success();
}

ProfileSettings WithKeyringPassword(ProfileSettings settings, PasswordKeyring &keyring) {
  // A password in the profile wins; the keyring is asked only when it is empty.
  if (!settings.FtpPassword.isEmpty())
    return settings;
  const KeyringAccount account = keyringAccountOf(settings);
  if (account.server.isEmpty() || !keyring.Unavailable().isEmpty())
    return settings;
  // A lookup error or a missing entry leaves the password empty, so the run goes on as without a
  // keyring.
  if (KeyringLookup found = keyring.Find(account); found.found)
    settings.FtpPassword = found.password;
  return settings;
}

} // namespace kestrum
