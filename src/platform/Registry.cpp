/*
 * Keeps a Windows-style registry as a directory tree. Each key path maps to nested directories
 * under the root's directory in registryFolder(), and each key keeps its values in one
 * line-per-value text file. keyDir walks or creates the path, matching each part without regard to
 * case through findChild. Every value call reads the whole values file into a list of StoredValue,
 * and set and delete then write the whole list back. Strings are stored as toAnsi bytes and DWORDs
 * as four little-endian bytes, and GetKeyValue turns both back into text. Calls answer with the
 * Windows numbers in RegError.
 */
#include "Registry.h"

#include "Ansi.h"
#include "FileIO.h"
#include "ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kestrum {

// Layout: <folder>/<ROOT>/<key>/<subkey>/... one directory per key; the
// values of a key in the file ".values" of its directory, one line each:
// "<type> <name> <data>", name and data percent-encoded. Key directory names
// are percent-encoded too and never start with '.', so ".values" cannot clash
// with a key.

namespace {

// The name starts with '.', and encodeKeyName never yields a leading '.', so no key directory can
// take this name.
constexpr char kValuesFile[] = ".values";
// 16 MiB (16 × 2^20 bytes) is the largest values file that is read; readSmallFile refuses a bigger
// one.
constexpr qint64 kMaxValuesFile = 16 << 20;

QString rootName(RegistryRoot root) {
  switch (root) {
  case RegistryRoot::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
  case RegistryRoot::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
  case RegistryRoot::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
  case RegistryRoot::Users: return QStringLiteral("HKEY_USERS");
  case RegistryRoot::DynData: return QStringLiteral("HKEY_DYN_DATA");
  }
  return QString();
}

// Percent-encodes the UTF-8 bytes, leaving letters, digits, Qt's unreserved characters and the
// listed ones unchanged. For example, "a/b" becomes "a%2Fb" and "My.Key" stays as it is. A leading
// dot is encoded on its own, so ".x" becomes "%2Ex".
QString encodeKeyName(const QString &name) {
  QByteArray utf8 = name.toUtf8().toPercentEncoding(" {}()-_~!@#$&+,;=[]'");
  if (utf8.startsWith('.'))
    utf8.replace(0, 1, "%2E");
  return QString::fromLatin1(utf8);
}

// Backslashes separate the parts and empty parts are dropped, so "\\Software\\\\Foo\\" gives
// ["Software", "Foo"]. An empty path gives no parts, and keyDir then answers the root's own
// directory.
QStringList splitKeyPath(const QString &keyPath) {
  QStringList parts;
  for (const QString &part : keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
    parts.append(part);
  return parts;
}

// Finds the directory of a subkey without regard to case.
QString findChild(const QString &dir, const QString &name) {
  // The exact encoded spelling is tried first. Otherwise every subdirectory is decoded and
  // compared; when two names differ only in case, the first one in entryList order wins.
  const QString encoded = encodeKeyName(name);
  if (QFileInfo(dir + QLatin1Char('/') + encoded).isDir())
    return dir + QLatin1Char('/') + encoded;
  const QStringList entries = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QString &entry : entries) {
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(entry.toLatin1()));
    if (decoded.compare(name, Qt::CaseInsensitive) == 0)
      return dir + QLatin1Char('/') + entry;
  }
  return QString();
}

// The directory of a key, or empty when it does not exist (create = false).
QString keyDir(RegistryRoot root, const QString &keyPath, bool create) {
  // Missing parts are created with the caller's spelling, while parts that already exist keep the
  // spelling they have on disk. Any mkpath failure answers empty.
  QString dir = registryFolder() + rootName(root);
  if (create && !QDir().mkpath(dir))
    return QString();
  if (!QFileInfo(dir).isDir())
    return QString();
  for (const QString &part : splitKeyPath(keyPath)) {
    QString child = findChild(dir, part);
    if (child.isEmpty()) {
      if (!create)
        return QString();
      child = dir + QLatin1Char('/') + encodeKeyName(part);
      if (!QDir().mkpath(child))
        return QString();
    }
    dir = child;
  }
  return dir;
}

struct StoredValue {
  QString name;
  RegValue value;
};

// The values of a key; a missing file holds none. False (with why) when the
// file is there but cannot be read: it must then not be replaced by the
// values read so far.
bool readValues(const QString &dir, std::vector<StoredValue> &values, QString *why = nullptr) {
  values.clear();
  const QString path = dir + QLatin1Char('/') + QLatin1String(kValuesFile);
  const QFileInfo info(path);
  // A dangling symlink does not "exist" for QFileInfo. It still counts as present here, so
  // readSmallFile reports it as unreadable instead of the key seeming to have no values.
  if (!info.exists() && !info.isSymLink())
    return true;
  QByteArray bytes;
  if (const Result r = readSmallFile(path, kMaxValuesFile, bytes); !r.ok()) {
    if (why)
      *why = r.error;
    return false;
  }
  // Spaces and line ends in a name or its data are percent-encoded, so the separators cannot be
  // mistaken. For example, dword(5) named "Count" is stored as "4 Count %05%00%00%00". The empty
  // piece after the final LF has one field and is skipped.
  const QList<QByteArray> lines = bytes.split('\n');
  for (const QByteArray &line : lines) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3)
      continue; // damaged line: ignored
    bool ok = false;
    const uint32_t type = fields[0].toUInt(&ok);
    if (!ok)
      continue;
    StoredValue stored;
    stored.name = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]));
    stored.value.type = type;
    stored.value.data = QByteArray::fromPercentEncoding(fields[2]);
    values.push_back(stored);
  }
  return true;
}

bool writeValues(const QString &dir, const std::vector<StoredValue> &values, QString *why) {
  QByteArray text;
  for (const StoredValue &stored : values) {
    // The values are written in list order, so an update keeps each value's position in the file.
    text += QByteArray::number(stored.value.type) + ' ';
    text += stored.name.toUtf8().toPercentEncoding() + ' ';
    text += stored.value.data.toPercentEncoding() + '\n';
  }
  const Result r = writeFileAtomically(dir + QLatin1Char('/') + QLatin1String(kValuesFile), text);
  if (!r.ok() && why)
    *why = r.error;
  return r.ok();
}

// Compares without regard to case and returns the first match; the empty name finds the default
// value.
auto findValue(std::vector<StoredValue> &values, const QString &name) {
  return std::find_if(values.begin(), values.end(), [&](const StoredValue &stored) {
    return stored.name.compare(name, Qt::CaseInsensitive) == 0;
  });
}

} // namespace

// The NUL added by withNul is the one that GetKeyValue later drops.
RegValue RegValue::string(const QString &text, bool withNul) {
  RegValue value;
  value.type = RegType::String;
  value.data = toAnsi(text);
  if (withNul)
    value.data.append('\0');
  return value;
}

// Stores the number little-endian: -2 becomes bits 0xFFFFFFFE and the bytes FE FF FF FF.
RegValue RegValue::dword(int32_t number) {
  RegValue value;
  value.type = RegType::Dword;
  const uint32_t bits = static_cast<uint32_t>(number);
  for (int i = 0; i < 4; ++i)
    value.data.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
  return value;
}

QString registryFolder() {
  // A relative KESTRUM_REGISTRY is resolved against the current directory. The trailing slash lets
  // rootName be appended directly.
  const QString fromEnv = qEnvironmentVariable("KESTRUM_REGISTRY");
  if (!fromEnv.isEmpty())
    return withTrailingSlash(QDir(fromEnv).absolutePath());
  return resolveProgramDir() + QStringLiteral("registry/");
}

bool regKeyExists(RegistryRoot root, const QString &keyPath) {
  return !keyDir(root, keyPath, false).isEmpty();
}

long regCreateKey(RegistryRoot root, const QString &keyPath) {
  // Every failure to create the key is reported as AccessDenied.
  return keyDir(root, keyPath, true).isEmpty() ? RegError::AccessDenied : RegError::Success;
}

long regQueryValue(RegistryRoot root, const QString &keyPath, const QString &valueName,
                   RegValue &out, int maxBytes) {
  const QString dir = keyDir(root, keyPath, false);
  if (dir.isEmpty())
    return RegError::NotFound;
  std::vector<StoredValue> values;
  readValues(dir, values); // an unreadable file holds nothing to find
  const auto it = findValue(values, valueName);
  if (it == values.end())
    return RegError::NotFound;
  // The size counts a stored trailing NUL. So a 1024-byte string stored with its NUL (1025 bytes)
  // answers MoreData when maxBytes is 1024.
  if (it->value.data.size() > maxBytes)
    return RegError::MoreData;
  out = it->value;
  return RegError::Success;
}

long regSetValue(RegistryRoot root, const QString &keyPath, const QString &valueName,
                 const RegValue &value, QString *why) {
  // The key's directories are made before the values file is read, so they remain even when the
  // read or the write then fails.
  const QString dir = keyDir(root, keyPath, true);
  if (dir.isEmpty())
    return RegError::AccessDenied;
  std::vector<StoredValue> values;
  if (!readValues(dir, values, why))
    return RegError::AccessDenied;
  const auto it = findValue(values, valueName);
  // An existing value keeps the spelling of its stored name and only gets the new type and data. A
  // new value is appended at the end.
  if (it != values.end())
    it->value = value;
  else
    values.push_back({valueName, value});
  return writeValues(dir, values, why) ? RegError::Success : RegError::AccessDenied;
}

long regDeleteValue(RegistryRoot root, const QString &keyPath, const QString &valueName) {
  const QString dir = keyDir(root, keyPath, false);
  if (dir.isEmpty())
    return RegError::NotFound;
  std::vector<StoredValue> values;
  // Unlike regQueryValue, an unreadable file fails the call here, so the rewrite below cannot drop
  // values that were never read.
  if (!readValues(dir, values))
    return RegError::AccessDenied;
  const auto it = findValue(values, valueName);
  if (it == values.end())
    return RegError::NotFound;
  values.erase(it);
  return writeValues(dir, values, nullptr) ? RegError::Success : RegError::AccessDenied;
}

long regDeleteTree(RegistryRoot root, const QString &keyPath) {
  // A path that is empty, or holds only backslashes, would name the root's whole directory.
  if (splitKeyPath(keyPath).isEmpty())
    return RegError::AccessDenied; // never the root itself
  const QString dir = keyDir(root, keyPath, false);
  if (dir.isEmpty())
    return RegError::NotFound;
  return QDir(dir).removeRecursively() ? RegError::Success : RegError::AccessDenied;
}

bool GetKeyValue(RegistryRoot keyRoot, const QString &keyName, const QString &subKeyRef,
                 QString &keyVal) {
  // Values over 1024 bytes make regQueryValue answer MoreData, so the call returns false for them.
  constexpr int kBufferSize = 1024;
  if (!regKeyExists(keyRoot, keyName)) {
    keyVal.clear();
    return false;
  }
  RegValue value;
  if (regQueryValue(keyRoot, keyName, subKeyRef, value, kBufferSize) != RegError::Success) {
    keyVal.clear();
    return false;
  }
  QByteArray data = value.data;
  if (data.endsWith('\0'))
    data.chop(1);
  // A type other than String or Dword leaves keyVal as it was but still returns true.
  if (value.type == RegType::String) {
    keyVal = fromAnsi(data);
  } else if (value.type == RegType::Dword) {
    // For example, dword(256) is stored as 00 01 00 00. After the chop three bytes remain, and
    // they still give 256.
    uint32_t bits = 0;
    for (int i = 0; i < 4 && i < data.size(); ++i)
      bits |= uint32_t(uint8_t(data[i])) << (8 * i);
    // A trailing zero byte of the number was dropped with the NUL rule above;
    // the missing bytes read as zero, so the figure is unchanged.
    keyVal = QString::number(static_cast<int32_t>(bits));
  }
  return true;
}

} // namespace kestrum
