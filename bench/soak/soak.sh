#!/usr/bin/env bash
# A long run of the real program against the simulator on a busy floor, to see whether its
# memory levels off: talv-sim with 60 operator workstations taking 120 telephone calls a minute
# (operators coming and going, intercom calls), the program under Xvfb and openbox, logged in as
# a supervisor would, with the board's miniatures of the operators' screens on. The program's
# resident and anonymous memory (the heap and the threads' arenas) and its processor time are
# sampled every minute; at the end the growth per minute after the warm-up is printed, with
# whether it levels off.
#
#   bench/soak/soak.sh [--minutes N] [--warmup N] [--interval SECONDS] [--display :N]
#                      [--port PORT] [--bin DIR] [--out DIR] [--wrap "COMMAND"]
#
# --wrap runs the program under another program, e.g. --wrap "heaptrack -o build/soak/zol"
# (the one sampled is then the program itself, found among the wrapper's children).
# --summary FILE prints the figures of a run's samples again (warm-up as given).
#
# The whole script is one block, read before it runs: a copy edited during a run leaves it be.
{
set -euo pipefail
cd "$(dirname "$0")/../.."

minutes=120
warmup=10
interval=60
display=:150
port=25150
bin="$PWD/build/release/bin"
out="$PWD/build/soak"
wrap=""
summary_only=""
operators=60
traffic=120
while [ $# -gt 0 ]; do
  case "$1" in
  --minutes) minutes=$2; shift 2 ;;
  --warmup) warmup=$2; shift 2 ;;
  --interval) interval=$2; shift 2 ;;
  --display) display=$2; shift 2 ;;
  --port) port=$2; shift 2 ;;
  --bin) bin=$(realpath "$2"); shift 2 ;;
  --out) out=$(realpath -m "$2"); shift 2 ;;
  --wrap) wrap=$2; shift 2 ;;
  --summary) summary_only=$2; shift 2 ;;
  -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
  *) echo "soak: unknown option $1" >&2; exit 2 ;;
  esac
done
summarise() {
# The growth per minute after the warm-up (least squares), and over its first and second half:
# memory levels off when the second half grows at most a third as fast as the first, or less
# than 0.05 MiB a minute.
awk -v warm="$warmup" -F '\t' '
  function fit(lo, hi, col,   i, n, sx, sy, sxx, sxy) {
    n = 0; sx = sy = sxx = sxy = 0
    for (i = 1; i <= m; ++i) if (t[i] >= lo && t[i] <= hi) { n++; sx += t[i]; sy += v[col, i]; sxx += t[i] * t[i]; sxy += t[i] * v[col, i] }
    if (n < 3 || n * sxx == sx * sx) return "nan"
    return (n * sxy - sx * sy) / (n * sxx - sx * sx) / 1024
  }
  NR > 1 { m++; t[m] = $1; v[1, m] = $2; v[2, m] = $3 }
  END {
    if (m < 2) { print "soak: too few samples"; exit 1 }
    end = t[m]; mid = warm + (end - warm) / 2
    for (i = 1; i <= m; ++i) if (t[i] >= warm) { first = i; break }
    printf "soak: ran %.1f min; rss %.1f MiB at the start, %.1f MiB after the warm-up (%.1f min), %.1f MiB at the end\n", end, v[1, 1] / 1024, v[1, first] / 1024, t[first], v[1, m] / 1024
    for (c = 1; c <= 2; ++c) {
      all = fit(warm, end, c); a = fit(warm, mid, c); b = fit(mid, end, c)
      name = c == 1 ? "rss " : "anon"
      if (all == "nan" || a == "nan" || b == "nan") { printf "soak: %s: too few samples after the warm-up for a slope\n", name; continue }
      level = (b < 0.05 || b <= a / 3) ? "levels off" : "does not level off"
      printf "soak: %s grows %.3f MiB/min after the warm-up (%.3f in the first half, %.3f in the second): %s\n", name, all, a, b, level
    }
  }' "$1"
}
[ -z "$summary_only" ] || { summarise "$summary_only"; exit; }
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is not installed" >&2; exit 2; }
done
[ -x "$bin/zol" ] && [ -x "$bin/talv-sim" ] || { echo "soak: no zol or talv-sim in $bin (build build/release first)" >&2; exit 2; }

run="$out/run"
rm -rf "$run"
mkdir -p "$run/lock" "$run/home"
chmod 700 "$run/lock"
samples="$out/samples.tsv"

pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The operators' screen servers listen on their workstations' own loopback addresses; a third
# octet of its own keeps this run away from the demo's 127.0.1.N and from other runs.
octet=$((${display#:} % 256))
config="$run/sim.conf"
{
  echo "version: 3.18.0"
  echo "serverinfo: 60"
  echo "presence: 30"
  echo "churn: 45"
  echo "answer: 2"
  echo "calls: 90"
  echo "traffic: $traffic"
  echo "controlstop: reply"
  echo "account: 25, 25, 25, 200"
  echo "node: 200, гарнитура"
  ws=0
  for ((n = 1; n <= operators; ++n)); do
    ws=$((n < 40 ? n : n + 21)) # 40 and 60 are left to the supervisors' programs
    echo "operator: $ws, $((100 + ws)), \"Оператор $ws\", address=127.0.$octet.$ws, headset=$((1000 + 3 * ws))"
    echo "node: $((1000 + 3 * ws)), гарнитура"
    echo "node: $((1001 + 3 * ws)), СЛ, входящ"
    echo "node: $((1002 + 3 * ws)), СЛ, исход"
  done
  for n in 10 11; do echo "node: $n, СЛМ, исход, 0x21"; done
  for n in 14 15; do echo "node: $n, СЛМ, входящ"; done
  for n in 20 21; do echo "node: $n, МГЛ, двунапр"; done
} >"$config"

# The simulator's console stays open on a pipe, so that the run can change the traffic.
mkfifo "$run/console"
"$bin/talv-sim" --listen "127.0.0.1:$port" --config "$config" --operators "$operators" \
  --archive "$run/Archive" --log "$run/talv-sim.log" <"$run/console" >"$run/talv-sim.out" 2>&1 &
pids+=($!)
sim_pid=$!
exec 3>"$run/console"
echo "traffic $traffic" >&3
for _ in $(seq 1 50); do grep -q listening "$run/talv-sim.out" 2>/dev/null && break; sleep 0.1; done
grep -q listening "$run/talv-sim.out" || { echo "soak: the simulator did not start:"; cat "$run/talv-sim.out"; exit 1; }

# The console's pipe stays with this script alone: none of the others may hold it open.
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$run/xvfb.log" 2>&1 3>&- &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 1 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >"$run/openbox.log" 2>&1 3>&- &
pids+=($!)
for _ in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || { echo "soak: openbox did not take $display"; exit 1; }

# The program reads zol.ini beside itself; a copy of the program's folder keeps the built one's
# settings as they were.
prog="$run/bin"
mkdir -p "$prog"
cp -a "$bin/." "$prog/"
rm -rf "$prog/Logs"
printf '[Server]\r\nName=127.0.0.1:%s\r\n[AUDIOPLAY]\r\nAUDIODIRECTORY=%s/\r\n[Board]\r\nScreens=2\r\n' \
  "$port" "$run/Archive" >"$prog/zol.ini"
export ZOL_LOCK_DIR="$run/lock" LANG=${LANG:-C.UTF-8} LC_ALL=${LC_ALL:-C.UTF-8}
# shellcheck disable=SC2086
(cd "$prog" && exec $wrap "$prog/zol") >"$run/zol.out" 2>&1 3>&- &
pids+=($!)
top_pid=$!

# The program's own process: the one started, or the wrapper's child running it.
zol_pid=""
for _ in $(seq 1 100); do
  for p in $top_pid $(pgrep -P "$top_pid" 2>/dev/null) ; do
    [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$prog/zol" ] && zol_pid=$p
  done
  [ -n "$zol_pid" ] && break
  sleep 0.1
done
[ -n "$zol_pid" ] || { echo "soak: the program did not start"; cat "$run/zol.out"; exit 1; }

visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
wait_visible() {
  for _ in $(seq 1 "$2"); do
    w=$(visible "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.5
  done
  return 1
}
login() {
  local w
  w=$(wait_visible "Авторизация" 60) || return 1
  for _ in 1 2 3 4 5; do
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || true
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] && break
    sleep 0.5
  done
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] || return 1
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 40 25
  xdotool key Tab ctrl+a BackSpace
  xdotool type --delay 40 25
  xdotool key Return
  wait_visible "Сервер" 40 >/dev/null
}
login || login || { echo "soak: could not log in (no registered caption)"; exit 1; }
echo "soak: logged in; simulator pid $sim_pid, program pid $zol_pid, display $display, port $port"
echo "soak: $minutes min, warm-up $warmup min, a sample every $interval s; samples in $samples"

kib() { awk -v k="$1" '$1 == k ":" { print $2 }' "$2" 2>/dev/null; }
start=$(date +%s)
printf 'minute\trss_kib\tanon_kib\tthreads\tfds\tcpu_percent\n' >"$samples"
# The program's processor time (user and system, in clock ticks) since the last sample.
ticks() { awk '{ print $14 + $15 }' "/proc/$zol_pid/stat" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)
last_ticks=$(ticks)
last_time=$(date +%s)
n=0
total=$((minutes * 60 / interval))
while [ "$n" -le "$total" ]; do
  if ! kill -0 "$zol_pid" 2>/dev/null; then
    echo "soak: the program ended after $(( ($(date +%s) - start) / 60 )) min"
    break
  fi
  kill -0 "$sim_pid" 2>/dev/null || { echo "soak: the simulator ended"; break; }
  rss=$(kib VmRSS "/proc/$zol_pid/status")
  anon=$(kib Anonymous "/proc/$zol_pid/smaps_rollup")
  threads=$(kib Threads "/proc/$zol_pid/status")
  fds=$(ls "/proc/$zol_pid/fd" 2>/dev/null | wc -l)
  now_ticks=$(ticks)
  now_time=$(date +%s)
  cpu=$(awk -v t=$((now_ticks - last_ticks)) -v s=$((now_time - last_time)) -v hz="$hz" 'BEGIN { printf "%.1f", (s > 0 ? 100 * t / hz / s : 0) }')
  last_ticks=$now_ticks
  last_time=$now_time
  minute=$(awk -v s="$(( $(date +%s) - start ))" 'BEGIN { printf "%.1f", s / 60 }')
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$minute" "$rss" "$anon" "$threads" "$fds" "$cpu" >>"$samples"
  printf 'soak: %6s min  rss %7.1f MiB  anon %7.1f MiB  threads %s  fds %s  cpu %s%%\n' "$minute" \
    "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$(awk -v k="$anon" 'BEGIN { print k / 1024 }')" "$threads" "$fds" "$cpu"
  if [ -z "$(visible "Сервер")" ]; then echo "soak: the registered caption is gone at $minute min"; fi
  n=$((n + 1))
  [ "$n" -le "$total" ] || break
  sleep $((start + n * interval - $(date +%s) > 0 ? start + n * interval - $(date +%s) : 0))
done
echo "soak: the simulator's calls at the end:"
echo "calls" >&3
sleep 1
grep -m1 "calls a minute" "$run/talv-sim.out" | tail -n 1 || true

summarise "$samples"
exit
}
