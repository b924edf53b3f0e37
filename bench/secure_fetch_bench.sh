#!/usr/bin/env bash
# Secure fetch benchmark: FILES logs of SIZE_MB MB over FTPS (vsftpd, TLS
# required, certificate made here) and over SFTP (Debian's sshd with its own
# configuration, key login), each fetched once with "kestrum-cli fetch" and
# once with the curl command line (one curl for all files, so it keeps its
# connection too) from the same server in the same run. Both check the
# server the same way (curl: --cacert for the certificate, known_hosts for
# the host key). Both use passive FTP data connections (curl's active mode
# stalls against vsftpd). Each is timed ROUNDS times, the best time counts;
# prints the ratios. Needs root (vsftpd) and the test servers' packages.
# usage: bench/secure_fetch_bench.sh [BUILD_DIR] [FILES] [SIZE_MB] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
files=${2:-20}
size_mb=${3:-20}
rounds=${4:-3}
cli="$build/Kestrum/kestrum-cli"
[ -x "$cli" ] || { echo "build kestrum-cli first ($cli)" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "vsftpd needs root" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{ftps/server,ftps/root/logs,sftp/server,sftp/logs,home/.ssh,program,local}
chmod 700 "$work/home/.ssh"
head -c $((size_mb << 20)) /dev/urandom > "$work/ftps/root/logs/log1.log"
for i in $(seq 2 "$files"); do ln "$work/ftps/root/logs/log1.log" "$work/ftps/root/logs/log$i.log"; done
for i in $(seq "$files"); do ln "$work/ftps/root/logs/log1.log" "$work/sftp/logs/log$i.log"; done

unset ftp_proxy FTP_PROXY all_proxy ALL_PROXY
export HOME="$work/home" KESTRUM_PROGRAM_DIR="$work/program"

start_server() { # script args... -> $port (the server runs until the end)
  local out="$work/port.$RANDOM"
  /usr/bin/python3 "$@" > "$out" &
  pids+=($!)
  for _ in $(seq 100); do grep -q PORT "$out" 2>/dev/null && break; sleep 0.1; done
  port=$(awk '{print $2}' "$out")
}

# FTPS: vsftpd with a self-signed certificate, pinned for kestrum-cli and
# given to curl as its authority.
cert="$work/ftps/server/cert.pem"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/ftps/server/key.pem" \
  -out "$cert" -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
start_server "$root/tests/ftps_test_server.py" --dir "$work/ftps/server" --root "$work/ftps/root" \
  --cert "$cert" --key "$work/ftps/server/key.pem" --password s3cret
ftps_port=$port
fingerprint=$(openssl x509 -noout -fingerprint -sha256 -in "$cert" | cut -d= -f2)
echo "127.0.0.1:$ftps_port $fingerprint" > "$work/program/ftps-certificates.txt"

# SFTP: sshd with a host key in known_hosts and the user's key authorized.
ssh-keygen -q -t ed25519 -N "" -f "$HOME/.ssh/id_ed25519"
cp "$HOME/.ssh/id_ed25519.pub" "$work/sftp/server/authorized_keys"
start_server "$root/tests/sftp_test_server.py" --dir "$work/sftp/server" \
  --authorized-keys "$work/sftp/server/authorized_keys"
sftp_port=$port
echo "[127.0.0.1]:$sftp_port $(cut -d' ' -f1,2 "$work/sftp/server/ssh_host_ed25519_key.pub")" > "$HOME/.ssh/known_hosts"

for p in ftps sftp; do "$cli" new "$work/program/$p.Kestrum" --empty; done
"$cli" set "$work/program/ftps.Kestrum" FtpServer=ftps://127.0.0.1 FtpPort="$ftps_port" FtpUser=anonymous \
  FtpPassword=s3cret FtpRemoteDir=/logs/ 'FtpRemoteFiles=*.log' ProfileDir="$work/local/" FtpTimeout=30
"$cli" set "$work/program/sftp.Kestrum" FtpServer=sftp://127.0.0.1 FtpPort="$sftp_port" \
  FtpRemoteDir="$work/sftp/logs/" 'FtpRemoteFiles=*.log' ProfileDir="$work/local/" FtpTimeout=30

ftps_args=() sftp_args=()
for i in $(seq "$files"); do
  ftps_args+=(-o "$work/local/log$i.log" "ftp://anonymous:s3cret@127.0.0.1:$ftps_port/logs/log$i.log")
  sftp_args+=(-o "$work/local/log$i.log" "sftp://$(id -un)@127.0.0.1:$sftp_port$work/sftp/logs/log$i.log")
done

# shellcheck source=fetch_timing.sh
source "$(dirname "$0")/fetch_timing.sh"

check() {
  [ "$(ls "$work/local" | wc -l)" -eq "$files" ] && cmp -s "$work/local/log$files.log" "$work/ftps/root/logs/log1.log" ||
    { echo "$1 did not fetch every file intact" >&2; exit 1; }
}

k_ftps=() c_ftps=() k_sftp=() c_sftp=()
for _ in $(seq "$rounds"); do
  k_ftps+=("$(timed "$cli" fetch "$work/program/ftps.Kestrum")"); check "kestrum-cli (FTPS)"
  c_ftps+=("$(timed curl -s --ssl-reqd --cacert "$cert" "${ftps_args[@]}")"); check "curl (FTPS)"
  k_sftp+=("$(timed "$cli" fetch "$work/program/sftp.Kestrum")"); check "kestrum-cli (SFTP)"
  c_sftp+=("$(timed curl -s --key "$HOME/.ssh/id_ed25519" "${sftp_args[@]}")"); check "curl (SFTP)"
done
python3 - "$files" "$size_mb" "$(best "${k_ftps[@]}")" "$(best "${c_ftps[@]}")" \
  "$(best "${k_sftp[@]}")" "$(best "${c_sftp[@]}")" <<'PY'
import sys
files, size = int(sys.argv[1]), int(sys.argv[2])
k_ftps, c_ftps, k_sftp, c_sftp = map(float, sys.argv[3:])
print(f"{files} x {size} MB from 127.0.0.1, best of the rounds:")
print(f"  FTPS (vsftpd)  kestrum-cli fetch        {k_ftps:7.3f} s")
print(f"                 curl                     {c_ftps:7.3f} s")
print(f"                 ratio kestrum-cli / curl: {k_ftps / c_ftps:.2f}  (aim: <= 1.2)")
print(f"  SFTP (sshd)    kestrum-cli fetch        {k_sftp:7.3f} s")
print(f"                 curl                     {c_sftp:7.3f} s")
print(f"                 ratio kestrum-cli / curl: {k_sftp / c_sftp:.2f}  (aim: <= 1.2)")
PY
