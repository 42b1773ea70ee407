#!/usr/bin/env bash
# scripts/run's log-in as it meets a slow machine: a window manager that takes the display only
# seconds after it was started must be waited for before the program's dialog is typed into, and
# a log-in that cannot register must end in a failure that says why, not in screenshots of an
# empty dialog. Runs the program and the simulator from the build folder given, on a display
# the X server picks.
set -u
bin=${1:?the folder of zol and talv-sim}
src=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb openbox xdotool xprop xdpyinfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "run-login test SKIPPED: $tool is not installed"
    exit 0
  fi
done
# shellcheck source=scripts/x11-session.sh
. "$src/scripts/x11-session.sh"

work=$(mktemp -d)
sim_pid=""
zol_pid=""
stop_all() {
  local pids
  pids="$zol_pid $sim_pid $x11_wm_pid $x11_xvfb_pid"
  for pid in $pids; do kill "$pid" 2>/dev/null; done
  for pid in $pids; do wait "$pid" 2>/dev/null; done
  x11_stop
  zol_pid=""
  sim_pid=""
}
trap 'stop_all; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# A program folder of the test's own, so its zol.ini meets nobody else's.
cp "$bin/zol" "$bin/libcl_talv_transport.so" "$work/"
port=$((26000 + RANDOM % 2000))
"$bin/talv-sim" --listen "127.0.0.1:$port" --archive "$work/Archive" --no-console --log "$work/talv-sim.log" </dev/null >>"$work/talv-sim.out" 2>&1 &
sim_pid=$!
printf '[Server]\r\nName=127.0.0.1:%s\r\n' "$port" >"$work/zol.ini"
export ZOL_LOCK_DIR="$work" X11_LOGIN_WAIT=30

start_program() {
  x11_start_display "" || return 1
  export DISPLAY=$x11_display
  # The window manager takes the display 3 s after it was started.
  X11_WM="sleep 3; exec openbox --sm-disable"
  local started=$SECONDS
  x11_start_wm || return 1
  if [ $((SECONDS - started)) -lt 3 ] || ! x11_wm_running; then
    echo "the window manager was not waited for"
    return 1
  fi
  "$work/zol" >"$work/zol.out" 2>&1 &
  zol_pid=$!
}

# 1. The demo account registers although the window manager came late.
if start_program; then
  x11_login 25 25 >"$work/login.out" 2>&1 || fail "the demo log-in did not register: $(cat "$work/login.out")"
  [ -n "$(xdotool search --onlyvisible --name "ЗИРК ДВЭ ТАЛВ .Сервер 3" 2>/dev/null)" ] ||
    fail "no registered caption after the log-in"
else
  fail "the display or the window manager did not start"
fi
stop_all
"$bin/talv-sim" --listen "127.0.0.1:$port" --archive "$work/Archive" --no-console --log "$work/talv-sim.log" </dev/null >>"$work/talv-sim.out" 2>&1 &
sim_pid=$!

# 2. A log-in the server refuses is tried once more, then fails and says so.
if start_program; then
  if x11_login 25 wrong >"$work/refused.out" 2>&1; then
    fail "a refused log-in counted as registered"
  fi
  grep -q "trying the log-in once more" "$work/refused.out" || fail "no second attempt: $(cat "$work/refused.out")"
  grep -q "the log-in failed twice" "$work/refused.out" || fail "the failure is not told: $(cat "$work/refused.out")"
else
  fail "the display or the window manager did not start"
fi
stop_all

[ "$failures" -eq 0 ] && echo "run-login test passed"
exit $((failures > 0))
