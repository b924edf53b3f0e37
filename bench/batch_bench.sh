#!/usr/bin/env bash
# Many profiles in one command against the same profiles one after another:
# PROFILES profiles (8) with logs of their own of LINES lines (250,000) each,
# run as `kestrum-cli run P1 ... --jobs 2` and, as the baseline, one
# `kestrum-cli run P` after another, in the same run on this machine. Prints
# the times and the ratio, and each run's memory beside its analyser's.
# usage: bench/batch_bench.sh [BUILD_DIR] [LINES] [PROFILES] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
lines=${2:-250000}
count=${3:-8}
rounds=${4:-3}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target kestrum-cli tellurix-registration kestrum_data -j2 >/dev/null
built=$(cd "$build" && pwd)/Kestrum

folder=$(mktemp -d /tmp/kestrum-batch-bench.XXXXXX)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/Template" "$folder/profiles"
cp "$built/analog" "$folder/"
cp "$built/Template/Default.Kestrum" "$folder/Template/"
export KESTRUM_PROGRAM_DIR=$folder KESTRUM_REGISTRY=$built/registry
cli=$built/kestrum-cli
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

python3 "$root/bench/make_big_log.py" "$built/SampleAccess.log" "$folder/site1.log" "$lines"
profiles=()
for ((i = 1; i <= count; i++)); do
  [[ $i -eq 1 ]] || cp "$folder/site1.log" "$folder/site$i.log"
  p=$folder/profiles/Site$i.Kestrum
  "$cli" new "$p" >/dev/null
  "$cli" set "$p" "LogFile=./site$i.log" "OutFile=./Site$i.html" >/dev/null
  profiles+=("$p")
done
printf 'logs: %d profiles, %d lines and %d MB each; %d processors\n' "$count" \
  "$(wc -l < "$folder/site1.log")" $(( $(stat -c %s "$folder/site1.log") / 1000000 )) "$(nproc)"

# The analyser alone on each profile's command file, for what the machine
# gives two analysers at once (the ceiling of any batch).
for ((i = 1; i <= count; i++)); do
  "$cli" cfg "${profiles[i - 1]}" >/dev/null
  mv "$folder/analog.cfg" "$folder/.bench-$i.cfg"
done
analysers() {
  seq 1 "$count" | xargs -P "$1" -I N ./analog "+g$folder/.bench-N.cfg" "+O$folder/.bench-N.html"
}

# Runs a command in the program folder and leaves its wall-clock seconds in
# $last; a failing command ends the benchmark.
timed() {
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$folder" && "$@" >"$folder/.bench-output" 2>&1) ||
    { echo "bench: '$*' failed:" >&2; tail -5 "$folder/.bench-output" >&2; exit 1; }
  t1=$(date +%s.%N)
  last=$(calc "$t1 - $t0")
}
oneAfterAnother() {
  local p
  for p in "${profiles[@]}"; do "$cli" run "$p" || return 1; done
}
least() { printf '%s\n' "$@" | sort -n | head -1; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

serial=() jobs2=() jobs1=() bare1=() bare2=()
for ((r = 0; r < rounds; r++)); do
  timed analysers 1
  bare1+=("$last")
  timed analysers 2
  bare2+=("$last")
  timed oneAfterAnother
  serial+=("$last")
  timed "$cli" run "${profiles[@]}" --jobs 2
  jobs2+=("$last")
  timed "$cli" run "${profiles[@]}" --jobs 1
  jobs1+=("$last")
done
a1=$(median "${bare1[@]}") a2=$(median "${bare2[@]}")
printf 'analysers alone:     median %6.2f s one after another, %6.2f s two at a time (ratio %.3f)\n' \
  "$a1" "$a2" "$(calc "$a2 / $a1")"
s=$(median "${serial[@]}") b=$(median "${jobs2[@]}") o=$(median "${jobs1[@]}")
sl=$(least "${serial[@]}") bl=$(least "${jobs2[@]}")
printf 'one after another:   median %6.2f s, best %6.2f s  (rounds: %s)\n' "$s" "$sl" "${serial[*]}"
printf 'batch --jobs 2:      median %6.2f s, best %6.2f s  (rounds: %s)\n' "$b" "$bl" "${jobs2[*]}"
printf 'batch --jobs 1:      median %6.2f s                (rounds: %s)\n' "$o" "${jobs1[*]}"
printf 'ratio --jobs 2 / one after another: median %.3f, best %.3f (aim on 2 processors: <= 0.6)\n' \
  "$(calc "$b / $s")" "$(calc "$bl / $sl")"
printf 'ratio --jobs 1 / one after another: median %.3f (the batch'"'"'s own cost)\n' "$(calc "$o / $s")"
printf 'measured on a 2-processor machine: ratio 0.47 (bare analysers 0.52); 0.86-1.15 while\n'
printf 'other builds kept both processors busy (bare analysers 0.89 then)\n' 

# Memory: the peak (VmHWM) of every process of a --jobs 2 batch, sampled
# until it ends: each run's kestrum-cli beside the analyser it started.
(cd "$folder" && python3 - "$cli" "${profiles[@]}" <<'EOF'
import os, subprocess, sys, time

def status(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        with open(f"/proc/{pid}/stat") as f:
            ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        return fields["Name"].strip(), ppid, int(fields.get("VmHWM", "0 kB").split()[0])
    except (OSError, ValueError, KeyError, IndexError):
        return None

batch = subprocess.Popen([sys.argv[1], "run", *sys.argv[2:], "--jobs", "2"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = {}  # pid -> (name, parent, highest VmHWM seen in kB)
while batch.poll() is None:
    for entry in os.listdir("/proc"):
        if entry.isdigit() and (s := status(int(entry))):
            name, ppid, hwm = s
            old = peak.get(int(entry))
            peak[int(entry)] = (name, ppid, max(hwm, old[2] if old else 0))
    time.sleep(0.02)
runs = [pid for pid, (n, ppid, _) in peak.items() if ppid == batch.pid]
worst = 0
for run in runs:
    analysers = [h for pid, (n, ppid, h) in peak.items() if ppid == run and n.startswith("analog")]
    own = peak[run][2]
    worst = max(worst, own)
    if analysers:
        print(f"run {run}: analyser {max(analysers) / 1024:.1f} MiB, its kestrum-cli {own / 1024:.1f} MiB")
print(f"batch kestrum-cli itself: {peak[batch.pid][2] / 1024:.1f} MiB")
print(f"largest run overhead over its analyser: {worst / 1024:.1f} MiB (aim: <= 30 MB)")
EOF
)
