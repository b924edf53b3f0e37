#!/usr/bin/env bash
# Fetch benchmark: FILES logs of SIZE_MB MB from a local pyftpdlib server,
# once with "kestrum-cli fetch" and once with the curl command line (one
# curl for all files, so it keeps its connection too), same server, same
# run. Each is timed ROUNDS times, the best time counts; prints the ratio.
# Then, with the local copies kept, the same fetch again with nothing
# changed, and once more after 1 MB was appended to every log (curl fetching
# the grown logs whole beside it); prints the times and the bytes of file
# data the server sent (its own count), against the first fetch.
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
/usr/bin/python3 "$root/tests/ftp_test_server.py" --root "$work/srv" --sent-log "$work/sent" \
  > "$work/port" &
server_pid=$!
for _ in $(seq 50); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.1; done
port=$(awk '{print $2}' "$work/port")

export KESTRUM_PROGRAM_DIR="$work/program"
profile="$work/program/Bench.Kestrum"
"$cli" new "$profile" --empty
"$cli" set "$profile" FtpEnabled=True FtpServer=127.0.0.1 FtpPort="$port" FtpRemoteDir=/logs/ \
  'FtpRemoteFiles=*.log' ProfileDir="$work/local/" FtpTimeout=30 FtpOverwriteLocal=True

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

# Bytes of file data the server sent since the last call.
sent_bytes() {
  local n
  n=$(awk '{s += $3} END {printf "%d\n", s}' "$work/sent" 2>/dev/null || echo 0)
  rm -f "$work/sent"
  echo "$n"
}
timed_keeping_local() { # command... -> seconds, the local copies left as they are
  local start end
  start=$(now)
  "$@" > /dev/null
  end=$(now)
  python3 -c "print($end - $start)"
}
same_as_server() {
  for i in 1 "$files"; do
    cmp -s "$work/local/log$i.log" "$work/srv/logs/log1.log" ||
      { echo "$1: log$i.log is not the server's" >&2; exit 1; }
  done
}
sent_bytes > /dev/null # the rounds above
first_bytes=$( (timed "$cli" fetch "$profile" > /dev/null); sent_bytes)
# Each round: once with nothing changed, then once after 1 MB more was
# appended to every log; the best time counts, the bytes of the last round.
unchanged_times=() grown_times=()
for _ in $(seq "$rounds"); do
  unchanged_times+=("$(timed_keeping_local "$cli" fetch "$profile")"); same_as_server unchanged
  unchanged_bytes=$(sent_bytes)
  head -c $((1 << 20)) /dev/urandom >> "$work/srv/logs/log1.log" # every log is a link to it
  grown_times+=("$(timed_keeping_local "$cli" fetch "$profile")"); same_as_server grown
  grown_bytes=$(sent_bytes)
done
unchanged_time=$(best "${unchanged_times[@]}")
grown_time=$(best "${grown_times[@]}")
curl_grown_time=$(timed curl -s "${curl_args[@]}"); same_as_server "curl, grown"
curl_grown_bytes=$(sent_bytes)

python3 - "$files" "$size_mb" "$k" "$c" "$ca" "$first_bytes" "$unchanged_time" "$unchanged_bytes" \
  "$grown_time" "$grown_bytes" "$curl_grown_time" "$curl_grown_bytes" <<'PY'
import sys
files, size = int(sys.argv[1]), int(sys.argv[2])
k, c, ca = map(float, sys.argv[3:6])
first_bytes = int(sys.argv[6])
unchanged_time, unchanged_bytes = float(sys.argv[7]), int(sys.argv[8])
grown_time, grown_bytes = float(sys.argv[9]), int(sys.argv[10])
curl_grown_time, curl_grown_bytes = float(sys.argv[11]), int(sys.argv[12])
base = min(c, ca)
print(f"{files} x {size} MB from pyftpdlib on 127.0.0.1, best of the rounds:")
print(f"  kestrum-cli fetch        {k:7.3f} s")
print(f"  curl (passive)           {c:7.3f} s")
print(f"  curl --ftp-port (active) {ca:7.3f} s")
print(f"  ratio kestrum-cli / fastest curl: {k / base:.2f}  (aim: <= 1.0)")
print(f"  the issue measured curl at about 0.48 s for 10 x 20 MB"
      f" ({0.48 * files / 10:.2f} s scaled to {files} files); curl here: {base * 10 / files:.2f} s per 10")
print("then with the local copies kept (FtpOverwriteLocal), bytes as the server counted them:")
print(f"  first fetch              {k:7.3f} s  {first_bytes:>12} bytes")
print(f"  unchanged second fetch   {unchanged_time:7.3f} s  {unchanged_bytes:>12} bytes"
      f"  ratio to the first: {unchanged_time / k:.3f}  (aim: <= 0.05)")
limit = files * ((1 << 20) + (64 << 10))
print(f"  each log grown by 1 MB   {grown_time:7.3f} s  {grown_bytes:>12} bytes"
      f"  ratio to the first: {grown_time / k:.3f}  (aim: <= 0.15);"
      f" bytes aim: <= {limit} ({'met' if grown_bytes <= limit else 'NOT met'})")
print(f"  curl re-fetching them    {curl_grown_time:7.3f} s  {curl_grown_bytes:>12} bytes"
      f"  kestrum-cli / curl: {grown_time / curl_grown_time:.3f}")
PY
