#!/bin/sh
# Runs a command inside a private D-Bus session with its own unlocked
# gnome-keyring (secrets only), in temporary HOME and XDG folders, so tests
# can store and find passwords without touching the user's keyring:
#   with_test_keyring.sh COMMAND [ARGUMENT...]
# Where dbus-run-session or gnome-keyring-daemon is missing, the command runs
# all the same with KESTRUM_TEST_KEYRING_MISSING set to the reason; the
# tests then skip and say it.
missing=""
command -v dbus-run-session >/dev/null 2>&1 || missing="dbus-run-session is not installed (package dbus-bin)"
command -v gnome-keyring-daemon >/dev/null 2>&1 ||
  missing="${missing:+$missing; }gnome-keyring-daemon is not installed (package gnome-keyring)"
if [ -n "$missing" ]; then
  KESTRUM_TEST_KEYRING_MISSING="$missing" exec "$@"
fi

if [ -z "$KESTRUM_IN_TEST_KEYRING" ]; then
  KESTRUM_IN_TEST_KEYRING=1 exec dbus-run-session -- "$0" "$@"
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-keyring.XXXXXX") || exit 1
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The login keyring is made and unlocked with a password on standard input.
printf 'kestrum-test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$home/daemon.log" 2>&1 &
daemon=$!
# Bounded wait until the daemon owns the Secret Service name on the bus.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
  grep -q 'boolean true'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    export KESTRUM_TEST_KEYRING_MISSING="gnome-keyring-daemon did not start: $(head -c 300 "$home/daemon.log")"
    break
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$daemon" 2>/dev/null
wait "$daemon" 2>/dev/null
rm -rf "$home"
exit $status
