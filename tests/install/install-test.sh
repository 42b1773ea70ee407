#!/usr/bin/env bash
# Installs the packages zol and talv-screen as an administrator would (apt-get resolves every
# dependency from Debian's registry), starts the installed program under Xvfb against the
# installed simulator as a user would, logs in with the demo account 25/25, waits for the
# registered main window, checks the user's settings and log, upgrades zol (the administrator's
# /etc/zol/zol.ini stays), removes both (it still stays), then purges them and checks that
# nothing of them is left under /usr or in /etc/zol.
#
# It changes the machine, so it runs only where it can put it back: as root, with apt-get working
# and neither package installed already. Everything it installed (the packages, the dependencies
# they brought) is purged again, also when a check fails. Otherwise it is skipped with the reason
# (exit status 0, "SKIPPED" in its output).
#
# Usage: tests/install/install-test.sh [DIR_WITH_DEBS]   (default build/package)
set -uo pipefail
cd "$(dirname "$0")/../.."
debdir=${1:-build/package}
out=$debdir/install-test
skip() { echo "install test SKIPPED: $*"; exit 0; }
fail() { echo "install test FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing packages needs root"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
for p in zol talv-screen; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    skip "package $p is installed on this machine already; the test would replace it"
  fi
done
shopt -s nullglob
# apt-get takes a package file only as a path with a slash; an absolute one is always that.
debdir=$(realpath "$debdir")
zol_deb=("$debdir"/zol_*.deb)
screen_deb=("$debdir"/talv-screen_*.deb)
shopt -u nullglob
[ ${#zol_deb[@]} -eq 1 ] && [ ${#screen_deb[@]} -eq 1 ] ||
  fail "expected one zol_*.deb and one talv-screen_*.deb in $debdir (scripts/package makes them)"
if ! apt-get install -s -qq "${zol_deb[0]}" "${screen_deb[0]}" >"$debdir/install-test-simulate.log" 2>&1; then
  # Without the registry's package lists nothing resolves; with them a failure is a real fault.
  policy=$(apt-cache policy libc6 2>/dev/null)
  if ! grep -q 'Candidate: [0-9]' <<<"$policy"; then
    skip "apt-get has no package lists (run apt-get update) or cannot reach the registry"
  fi
  cat "$debdir/install-test-simulate.log" >&2
  fail "apt-get cannot resolve the packages' dependencies"
fi

rm -rf "$out"
mkdir -p "$out"
before=$(mktemp)
dpkg-query -W -f='${Package}\n' | sort >"$before"
home=$(mktemp -d)
chmod 0755 "$home"
xvfb_pid="" wm_pid="" sim_pid="" zol_pid="" installed=""
# Purges whichever of the two packages dpkg still knows (a removed package without
# configuration files is gone already, and apt-get refuses a name it does not know).
purge_ours() {
  local known
  known=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' zol talv-screen 2>/dev/null | awk '$2 != "un" {print $1}')
  [ -z "$known" ] && return 0
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $known
}
cleanup() {
  for pid in "$zol_pid" "$sim_pid" "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  if [ -n "$installed" ]; then
    purge_ours >/dev/null 2>&1
  fi
  # The dependencies the packages brought go again; what was there before stays.
  local added
  added=$(comm -13 "$before" <(dpkg-query -W -f='${Package}\n' | sort))
  if [ -n "$added" ]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $added >/dev/null 2>&1
  fi
  rm -rf "$home" "$before"
}
trap cleanup EXIT

echo "== install"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${zol_deb[0]}" "${screen_deb[0]}" >"$out/apt-install.log" 2>&1 ||
  { cat "$out/apt-install.log" >&2; fail "apt-get install"; }
dpkg-query -L zol talv-screen | sort -u >"$out/files"
for f in /usr/bin/zol /usr/bin/talv-sim /usr/bin/talv-screen /usr/lib/systemd/user/talv-screen.service \
  /usr/share/applications/zol.desktop /usr/share/icons/hicolor/48x48/apps/zol.png /etc/zol/zol.ini \
  /usr/share/man/man1/zol.1.gz /usr/share/man/man1/talv-sim.1.gz /usr/share/man/man1/talv-screen.1.gz; do
  [ -e "$f" ] || fail "$f is not installed"
done
grep -q '/libcl_talv_transport.so$' "$out/files" || fail "the transport library is not installed"
# A user manager's check needs a runtime directory, which root's shell does not have.
mkdir -m 0700 "$home/run"
XDG_RUNTIME_DIR=$home/run systemd-analyze verify --user /usr/lib/systemd/user/talv-screen.service ||
  fail "systemd-analyze verify"
rm -rf "$home/run"
# Installing starts and enables nothing.
if ls /etc/systemd/user/*.wants/talv-screen.service >/dev/null 2>&1; then fail "the user unit was enabled"; fi

echo "== the installed program against the installed simulator"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
address=127.0.0.1:$port
# The administrator's default server reaches every user's log-in dialog.
printf '[Server]\nName=%s\n' "$address" >/etc/zol/zol.ini
# Started in the background only: the subshell becomes the program, so $! is its process.
start_as_user() {
  exec env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="${display:-}" ${lock_dir:+ZOL_LOCK_DIR=$lock_dir} "$@"
}
# One instance runs per machine. Where another one runs already (a developer's machine), the
# installed program gets a marker directory of its own rather than being refused.
lock_dir=""
if [ -e /tmp/ZOLSTARTEVENT ] && ! flock -n /tmp/ZOLSTARTEVENT true 2>/dev/null; then
  lock_dir=$home/lock
  mkdir "$lock_dir"
  echo "install test: another zol runs on this machine; this one keeps its instance marker in $lock_dir"
fi
start_as_user talv-sim --listen "$address" --archive "$home/Archive" --no-console --log "$out/talv-sim.log" </dev/null &
sim_pid=$!
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$out/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || fail "Xvfb did not start"
display=:$(cat "$out/display")
export DISPLAY=$display
start_as_user openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1
start_as_user zol >"$out/zol.out" 2>&1 &
zol_pid=$!

wait_window() {
  for _ in $(seq 1 "$2"); do
    w=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$zol_pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}
login=$(wait_window "Авторизация" 60) || {
  import -window root "$out/screen.png" 2>/dev/null
  cat "$out/zol.out" >&2
  fail "the log-in dialog did not appear (screen in $out/screen.png)"
}
xdotool windowactivate --sync "$login" 2>/dev/null || true
xdotool type --delay 40 25
xdotool key Tab
xdotool type --delay 40 25
xdotool key Return
main=$(wait_window "Сервер" 60) || {
  import -window root "$out/screen.png" 2>/dev/null
  cat "$out/zol.out" >&2
  fail "the main window did not show the registered caption (screen in $out/screen.png)"
}
echo "install test: main window: $(xdotool getwindowname "$main")"
import -window root "$out/screen.png" 2>/dev/null || true

echo "== the user's folders"
ini=$home/.config/zol/zol.ini
[ -f "$ini" ] || fail "no settings file $ini"
grep -q "^Name=$address" "$ini" || fail "$ini does not hold the server of the log-in: $(cat "$ini")"
logs=$(find "$home/.local/state/zol/Logs" -name '*_zol.log' 2>/dev/null)
[ -n "$logs" ] || fail "no log under $home/.local/state/zol/Logs"
grep -q 'Registration sent' $logs || fail "the log does not hold the registration"
[ -d "$home/.local/share/zol" ] || fail "no data folder $home/.local/share/zol"
# Nothing beside the installed program.
[ -z "$(find /usr/bin -maxdepth 1 -name 'zol.*' -o -maxdepth 1 -name Logs)" ] || fail "files beside /usr/bin/zol"
(cd "$home" && find . -path ./Archive -prune -o -print | sort) >"$out/home-files"

kill "$zol_pid" 2>/dev/null; wait "$zol_pid" 2>/dev/null; zol_pid=""

echo "== upgrade and removal keep the administrator's settings"
# A newer zol: the same package with a higher version. dpkg keeps a changed configuration file
# silently when the package's own copy is unchanged.
admin_line="Name=$address"
version=$(dpkg-deb -f "${zol_deb[0]}" Version)
dpkg-deb -R "${zol_deb[0]}" "$out/upgrade"
sed -i "s/^Version: .*/Version: $version+upgrade1/" "$out/upgrade/DEBIAN/control"
dpkg-deb --root-owner-group -b "$out/upgrade" "$out/zol_upgrade.deb" >/dev/null
rm -rf "$out/upgrade"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(realpath "$out/zol_upgrade.deb")" >"$out/apt-upgrade.log" 2>&1 ||
  { cat "$out/apt-upgrade.log" >&2; fail "apt-get install of the newer zol"; }
[ "$(dpkg-query -W -f='${Version}' zol)" = "$version+upgrade1" ] || fail "the upgrade did not happen"
grep -qx "$admin_line" /etc/zol/zol.ini || fail "the upgrade lost the administrator's /etc/zol/zol.ini"
grep -q "^Name=$address" "$ini" || fail "the upgrade touched the user's settings"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zol talv-screen >"$out/apt-remove.log" 2>&1 ||
  { cat "$out/apt-remove.log" >&2; fail "apt-get remove"; }
[ ! -e /usr/bin/zol ] || fail "/usr/bin/zol is left after the removal"
grep -qx "$admin_line" /etc/zol/zol.ini || fail "the removal did not keep /etc/zol/zol.ini"

echo "== purge"
purge_ours >"$out/apt-purge.log" 2>&1 ||
  { cat "$out/apt-purge.log" >&2; fail "apt-get purge"; }
installed=""
left=""
while read -r f; do
  case "$f" in /usr/* | /etc/zol*) ;; *) continue ;; esac
  # Directories that other packages share (/usr/bin, /usr/share/man/man1) stay.
  if [ -e "$f" ] && ! [ -d "$f" ]; then left+="$f "; fi
done <"$out/files"
[ -z "$left" ] || fail "left after the purge: $left"
[ ! -e /etc/zol ] || fail "/etc/zol is left after the purge"
# The packages' own directories go too.
while read -r f; do
  case "$f" in */zol | */zol/* | */talv-screen | */talv-screen/*) [ -e "$f" ] && left+="$f " ;; esac
done <"$out/files"
[ -z "$left" ] || fail "directories left after the purge: $left"
echo "install test PASSED"
