#!/usr/bin/env bash
# Fetch benchmark: FILES logs of SIZE_MB MB from a local pyftpdlib server,
# once with "kestrum-cli fetch" and once with the curl command line (one
# curl for all files, so it keeps its connection too), same server, same
# run. Each is timed ROUNDS times, the best time counts; prints the ratio.
# usage: bench/ftp_fetch_bench.sh [BUILD_DIR] [FILES] [SIZE_MB] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
files=${2:-50}
size_mb=${3:-20}
rounds=${4:-3}
cli="$build/Kestrum/kestrum-cli"
[ -x "$cli" ] || { echo "build kestrum-cli first ($cli)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/srv/logs" "$work/program" "$work/local"
head -c $((size_mb << 20)) /dev/urandom > "$work/srv/logs/log1.log"
for i in $(seq 2 "$files"); do ln "$work/srv/logs/log1.log" "$work/srv/logs/log$i.log"; done

unset ftp_proxy FTP_PROXY all_proxy ALL_PROXY
/usr/bin/python3 "$root/tests/ftp_test_server.py" --root "$work/srv" > "$work/port" &
server_pid=$!
for _ in $(seq 50); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.1; done
port=$(awk '{print $2}' "$work/port")

export KESTRUM_PROGRAM_DIR="$work/program"
profile="$work/program/Bench.Kestrum"
"$cli" new "$profile" --empty
"$cli" set "$profile" FtpEnabled=True FtpServer=127.0.0.1 FtpPort="$port" FtpRemoteDir=/logs/ \
  'FtpRemoteFiles=*.log' ProfileDir="$work/local/" FtpTimeout=30

curl_args=()
for i in $(seq "$files"); do
  curl_args+=(-o "$work/local/log$i.log" "ftp://127.0.0.1:$port/logs/log$i.log")
done

# shellcheck source=fetch_timing.sh
source "$(dirname "$0")/fetch_timing.sh"

check() {
  [ "$(ls "$work/local" | wc -l)" -eq "$files" ] && cmp -s "$work/local/log$files.log" "$work/srv/logs/log1.log" ||
    { echo "$1 did not fetch every file intact" >&2; exit 1; }
}

kestrum_times=() curl_times=() curl_active_times=()
for _ in $(seq "$rounds"); do
  kestrum_times+=("$(timed "$cli" fetch "$profile")"); check kestrum-cli
  curl_times+=("$(timed curl -s "${curl_args[@]}")"); check curl
  curl_active_times+=("$(timed curl -s --ftp-port 127.0.0.1 "${curl_args[@]}")"); check "curl --ftp-port"
done
k=$(best "${kestrum_times[@]}")
c=$(best "${curl_times[@]}")
ca=$(best "${curl_active_times[@]}")
python3 - "$files" "$size_mb" "$k" "$c" "$ca" <<'PY'
import sys
files, size, k, c, ca = int(sys.argv[1]), int(sys.argv[2]), *map(float, sys.argv[3:])
base = min(c, ca)
print(f"{files} x {size} MB from pyftpdlib on 127.0.0.1, best of the rounds:")
print(f"  kestrum-cli fetch        {k:7.3f} s")
print(f"  curl (passive)           {c:7.3f} s")
print(f"  curl --ftp-port (active) {ca:7.3f} s")
print(f"  ratio kestrum-cli / fastest curl: {k / base:.2f}  (aim: <= 1.0)")
print(f"  the issue measured curl at about 0.48 s for 10 x 20 MB"
      f" ({0.48 * files / 10:.2f} s scaled to {files} files); curl here: {base * 10 / files:.2f} s per 10")
PY
