#!/usr/bin/env bash
# The nightly run of a profile that keeps the history of its rotated logs,
# against analysing every log raw, in the same run on this machine.
#
# A year of daily logs (DAYS, default 365, of LINES lines each, default
# 30,000, rotated with dateext and gzip). The history is first made from the
# closed logs of days 1 .. DAYS-2 with day DAYS-1 live; then logrotate
# closes day DAYS-1 and day DAYS is live, and the nightly run caches that one
# new closed log and makes the report from all caches plus the live log.
# Baselines, all through `kestrum-cli run` with the same template:
#   raw year:  every log analysed raw (history off);
#   raw new:   only the new closed log and the live log analysed raw.
# Each nightly round starts from a copy of the history as it stood before
# that night.
# usage: bench/history_bench.sh [BUILD_DIR] [DAYS] [LINES] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
days=${2:-365}
lines=${3:-30000}
rounds=${4:-3}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target kestrum-cli tellurix-registration kestrum_data -j2 >/dev/null
built=$(cd "$build" && pwd)/Kestrum

folder=$(mktemp -d /tmp/kestrum-history-bench.XXXXXX)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/Template" "$folder/logs" "$folder/new"
cp "$built/analog" "$folder/"
cp "$built/Template/Default.Kestrum" "$folder/Template/"
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
export KESTRUM_PROGRAM_DIR=$folder KESTRUM_REGISTRY=$built/registry
cli=$built/kestrum-cli

t0=$(date +%s.%N)
python3 "$root/bench/make_year_logs.py" "$folder/logs" 1 $((days - 1)) "$lines"
t1=$(date +%s.%N)
printf 'logs: %d days of %d lines, %d MB compressed, made in %.1f s\n' "$days" "$lines" \
  $(( $(du -sk "$folder/logs" | cut -f1) / 1000 )) "$(calc "$t1 - $t0")"

year=$folder/Year.Kestrum
"$cli" new "$year" >/dev/null
"$cli" set "$year" 'LogFile=./logs/access.log*' 'OutFile=Year.html' >/dev/null
"$cli" history-keep "$year" on >/dev/null

timed() { # leaves the wall-clock seconds of the command in $last
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null 2>"$folder/bench-err" || { echo "bench: '$*' failed:" >&2; cat "$folder/bench-err" >&2; exit 1; }
  e=$(date +%s.%N)
  last=$(calc "$e - $s")
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

timed "$cli" run "$year"
printf 'first run with history on (%d closed logs cached once): %.1f s\n' $((days - 2)) "$last"

# The night: day DAYS-1 is closed and compressed, day DAYS is live.
closed=$(date -d "2026-01-01 + $((days - 2)) days" +%Y%m%d)
gzip -1 -c "$folder/logs/access.log" > "$folder/logs/access.log-$closed.gz"
python3 "$root/bench/make_year_logs.py" "$folder/new" "$days" "$days" "$lines"
mv "$folder/new/access.log" "$folder/logs/access.log"
cp -a "$folder/Year.history" "$folder/before-night"

# Only the new closed log and the live log, raw.
newOnly=$folder/New.Kestrum
"$cli" new "$newOnly" >/dev/null
"$cli" set "$newOnly" "LogFile=./logs/access.log-$closed.gz,./logs/access.log" 'OutFile=New.html' >/dev/null

nightly=() rawYear=() rawNew=()
for ((i = 0; i < rounds; i++)); do
  rm -rf "$folder/Year.history"
  cp -a "$folder/before-night" "$folder/Year.history"
  timed "$cli" run "$year"
  nightly+=("$last")
  timed "$cli" run "$newOnly"
  rawNew+=("$last")
done
"$cli" history-keep "$year" off >/dev/null
for ((i = 0; i < rounds; i++)); do
  timed "$cli" run "$year"
  rawYear+=("$last")
done

n=$(median "${nightly[@]}") y=$(median "${rawYear[@]}") w=$(median "${rawNew[@]}")
printf 'nightly run, history on:        median %7.2f s  (rounds: %s)\n' "$n" "${nightly[*]}"
printf 'raw year (%d logs), history off: median %7.2f s  (rounds: %s)\n' "$days" "$y" "${rawYear[*]}"
printf 'raw new closed log + live log:  median %7.2f s  (rounds: %s)\n' "$w" "${rawNew[*]}"
printf 'nightly / raw year: %.3f  (aim <= 0.1)\n' "$(calc "$n / $y")"
printf 'nightly / raw new:  %.3f  (aim <= 1.5)\n' "$(calc "$n / $w")"
printf 'caches: %d files, %d MB\n' "$(ls "$folder/Year.history"/*.cache 2>/dev/null | wc -l)" \
  $(( $(du -sk "$folder/before-night" | cut -f1) / 1000 ))
