#!/usr/bin/env bash
# The packages as a site gets them, in a clean Debian 12 system of their own (a chroot made with
# debootstrap): never installed on the machine the test runs on.
#
#  1. Builds the packages of this tree a second time and compares them with the first build
#     byte for byte (reproducible builds), publishing the second into a repository signed with a
#     throw-away GnuPG key.
#  2. Makes the clean system (a cached tarball of it, see below), serves the repository on a
#     loopback HTTP server, adds it there with signed-by and installs zol and talv-screen with
#     apt-get (their Depends only, so nothing else supplies a missing one).
#  3. Logs in with the installed program against the installed simulator under the clean
#     system's Xvfb as a user would (demo account 25/25), checks the user's folders, starts the
#     installed screen server with the desk's and the user's settings as its unit does.
#  4. Builds the packages of a new commit (a temporary commit in a temporary clone), publishes
#     them, and apt-get upgrade takes them, keeping a changed /etc/zol/zol.ini and
#     /etc/talv-screen.conf.
#  5. Removes and purges both and checks that nothing of them is left.
#
# The clean system's tarball is kept in $ZOL_INSTALL_TEST_CACHE (default
# /var/cache/zol-install-test when writable, else build/install-test-cache), with the packages
# apt fetched for it, so that a fresh clone (CI) and every worktree of the machine share it; it is
# made again after a week. Where the system cannot be made (not root, no debootstrap, no mounts,
# no package registry) the test is skipped with the reason ("SKIPPED", exit status 0).
#
# Usage: tests/install/install-test.sh [DIR_WITH_DEBS]   (default build/package, built when empty)
set -uo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
debdir=${1:-build/package}
out=$top/build/install-test
skip() { echo "install test SKIPPED: $*"; exit 0; }
fail() { echo "install test FAILED: $*" >&2; exit 1; }
step() { echo "== $* ($(( $(date +%s) - started )) s)"; }
started=$(date +%s)

[ "$(id -u)" -eq 0 ] || skip "making a clean system (debootstrap, chroot, mounts) needs root"
command -v debootstrap >/dev/null || skip "no debootstrap on this machine"
command -v gpg >/dev/null && command -v apt-ftparchive >/dev/null || skip "no gpg or apt-ftparchive"

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d /tmp/zol-install-test.XXXXXX)
root=$work/root
mounted=() pids=()
cleanup() {
  local pid m i
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  # Whatever the clean system still runs (its programs were started from here, so they are ours).
  if [ -d "$root" ]; then
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null
    done
  fi
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# --- 1. two builds of one tree, and the repository
# A repository is only ever written signed.
if scripts/package --repo "$work/unsigned" >/dev/null 2>&1 || [ -e "$work/unsigned" ]; then
  fail "scripts/package --repo without --key did not refuse"
fi
export GNUPGHOME=$work/gnupg
mkdir -m 0700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key "ZOL install test <install-test@zol.invalid>" ed25519 sign 1d 2>"$out/gpg.log" ||
  { cat "$out/gpg.log" >&2; fail "making the throw-away key"; }
key=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" {print $10; exit}')
repo=$work/repo
step "second build of the same tree, published to the repository"
scripts/package --out "$work/second" --repo "$repo" --key "$key" --no-checks >"$out/package-second.log" 2>&1 ||
  { tail -n 40 "$out/package-second.log" >&2; fail "scripts/package --repo"; }
# The first build: scripts/package's (scripts/test runs it before), or made here when that is
# missing or of another commit.
debdir=$(realpath -m "$debdir")
shopt -s nullglob
second=("$work/second"/zol_*.deb "$work/second"/talv-screen_*.deb)
[ ${#second[@]} -eq 2 ] || fail "scripts/package made no zol and talv-screen packages"
first=("$debdir/${second[0]##*/}" "$debdir/${second[1]##*/}")
shopt -u nullglob
if ! [ -f "${first[0]}" ] || ! [ -f "${first[1]}" ]; then
  step "first build (none of this commit in $debdir)"
  scripts/package --out "$debdir" >"$out/package-first.log" 2>&1 || { tail -n 40 "$out/package-first.log" >&2; fail "scripts/package"; }
fi
for deb in "${first[@]}"; do
  again=$work/second/$(basename "$deb")
  [ -f "$again" ] || fail "the second build made no $(basename "$deb") (another version?)"
  if ! cmp -s "$deb" "$again"; then
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again") >"$out/reproducible.diff"
    fail "two builds of one tree differ: $(basename "$deb") (listing difference in $out/reproducible.diff)"
  fi
done
echo "install test: the two builds are identical: ${first[*]##*/}"
version=$(dpkg-deb -f "${first[0]}" Version)
for f in dists/bookworm/InRelease dists/bookworm/Release.gpg dists/bookworm/main/binary-amd64/Packages zol-archive-keyring.gpg; do
  [ -s "$repo/$f" ] || fail "the repository has no $f"
done
gpgv --keyring "$repo/zol-archive-keyring.gpg" "$repo/dists/bookworm/InRelease" 2>"$out/gpgv.log" ||
  { cat "$out/gpgv.log" >&2; fail "InRelease is not signed by the exported key"; }
gpgv --keyring "$repo/zol-archive-keyring.gpg" "$repo/dists/bookworm/Release.gpg" "$repo/dists/bookworm/Release" 2>>"$out/gpgv.log" ||
  { cat "$out/gpgv.log" >&2; fail "Release.gpg does not sign Release"; }

# --- 2. the clean system
if [ -n "${ZOL_INSTALL_TEST_CACHE:-}" ]; then
  cache=$ZOL_INSTALL_TEST_CACHE
elif mkdir -p /var/cache/zol-install-test 2>/dev/null && [ -w /var/cache/zol-install-test ]; then
  cache=/var/cache/zol-install-test
else
  cache=$top/build/install-test-cache
fi
mkdir -p "$cache/archives/partial"
# Packages fetched long ago are fetched again when still needed.
find "$cache/archives" -maxdepth 1 -name '*.deb' -mtime +30 -delete
# What the clean system holds before the packages come: the test's own tools only.
tools=xvfb,xauth,xdotool,openbox
mirror=${ZOL_INSTALL_TEST_MIRROR:-http://deb.debian.org/debian}
tarball=$cache/bookworm-minbase-$(echo "$tools $mirror" | md5sum | cut -c1-8).tar
exec 9>"$cache/lock"
flock 9
if [ -f "$tarball" ] && [ -n "$(find "$tarball" -mtime -7)" ]; then
  step "the clean system from $tarball"
else
  step "debootstrap bookworm into a new clean system (cached in $cache)"
  rm -f "$cache"/bookworm-minbase-*.tar
  mkdir "$work/new"
  if ! debootstrap --variant=minbase --include="$tools" --cache-dir="$cache/archives" bookworm "$work/new" "$mirror" \
    >"$out/debootstrap.log" 2>&1; then
    tail -n 5 "$out/debootstrap.log"
    grep -qiE 'resolv|connect|download|Failed getting release' "$out/debootstrap.log" &&
      skip "debootstrap cannot reach the package registry $mirror"
    fail "debootstrap (log in $out/debootstrap.log)"
  fi
  rm -rf "$work/new/var/cache/apt/archives"/*.deb "$work/new/var/lib/apt/lists"/*_Packages
  tar -C "$work/new" --numeric-owner -cf "$tarball.new" . && mv "$tarball.new" "$tarball"
  rm -rf "$work/new"
fi
flock -u 9
mkdir "$root"
tar -C "$root" --numeric-owner -xf "$tarball" || fail "unpacking $tarball"

mount_in() { # TYPE SOURCE TARGET [OPTIONS]
  mkdir -p "$root$3"
  if [ "$1" = bind ]; then mount --bind "$2" "$root$3"; else mount -t "$1" ${4:+-o "$4"} "$2" "$root$3"; fi ||
    skip "cannot mount $3 into the clean system"
  mounted+=("$root$3")
}
mount_in proc proc /proc
mount_in bind /dev /dev
mount_in tmpfs tmpfs /dev/shm mode=1777
mount_in tmpfs tmpfs /tmp mode=1777
mount_in bind "$cache/archives" /var/cache/apt/archives
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
# Debian's own lists as this machine has them (updates and security too: the packages were
# built against those), and apt without recommends, so the packages' Depends alone must do.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  cp /etc/apt/sources.list.d/debian.sources "$root/etc/apt/sources.list.d/debian.sources"
  : >"$root/etc/apt/sources.list"
fi
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

port_free() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
http_port=$(port_free)
python3 -m http.server --bind 127.0.0.1 --directory "$repo" "$http_port" >"$out/http.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $http_port), 1)" 2>/dev/null && break; sleep 0.1; done

step "adding the repository with signed-by and installing both packages"
mkdir -p "$root/etc/apt/keyrings"
cp "$repo/zol-archive-keyring.gpg" "$root/etc/apt/keyrings/zol-archive-keyring.gpg"
echo "deb [signed-by=/etc/apt/keyrings/zol-archive-keyring.gpg] http://127.0.0.1:$http_port bookworm main" \
  >"$root/etc/apt/sources.list.d/zol.list"
in_root apt-get update >"$out/apt-update.log" 2>&1 || { cat "$out/apt-update.log" >&2; fail "apt-get update in the clean system"; }
grep -qi 'NO_PUBKEY\|not signed\|InRelease.*[Ee]rr' "$out/apt-update.log" && { cat "$out/apt-update.log" >&2; fail "apt does not trust the repository"; }
in_root apt-get install -y -q --no-install-recommends zol talv-screen >"$out/apt-install.log" 2>&1 ||
  { tail -n 30 "$out/apt-install.log" >&2; fail "apt-get install zol talv-screen"; }
echo "install test: apt-get: $(grep -oE '[0-9]+ newly installed' "$out/apt-install.log")"
for p in zol talv-screen; do
  [ "$(in_root dpkg-query -W -f='${Version}' "$p")" = "$version" ] || fail "$p $version is not what apt installed"
done
in_root dpkg-query -L zol talv-screen | sort -u >"$out/files"
for f in /usr/bin/zol /usr/bin/talv-sim /usr/bin/talv-screen /usr/lib/systemd/user/talv-screen.service \
  /usr/share/applications/zol.desktop /usr/share/icons/hicolor/48x48/apps/zol.png /etc/zol/zol.ini /etc/talv-screen.conf \
  /usr/share/man/man1/zol.1.gz /usr/share/man/man1/talv-sim.1.gz /usr/share/man/man1/talv-screen.1.gz \
  /usr/share/doc/zol/copyright /usr/share/doc/zol/changelog.gz /usr/share/doc/talv-screen/copyright; do
  [ -e "$root$f" ] || fail "$f is not installed"
done
grep -q '/libcl_talv_transport.so$' "$out/files" || fail "the transport library is not installed"
for p in zol talv-screen; do
  grep -q 'Asio' "$root/usr/share/doc/$p/copyright" && grep -q 'Boost Software License' "$root/usr/share/doc/$p/copyright" ||
    fail "/usr/share/doc/$p/copyright does not name the Asio code compiled in"
done
zcat "$root/usr/share/doc/zol/changelog.gz" | head -n 1 | grep -qF "zol ($version)" ||
  fail "the installed change log does not start with $version"
# The installed unit, with its program path pointing into the clean system. A user manager's
# check needs a runtime directory.
mkdir -m 0700 "$work/run"
sed "s|^ExecStart=/usr/bin/talv-screen|ExecStart=$root/usr/bin/talv-screen|" "$root/usr/lib/systemd/user/talv-screen.service" \
  >"$work/talv-screen.service"
XDG_RUNTIME_DIR=$work/run systemd-analyze verify --man=no --user "$work/talv-screen.service" >"$out/unit-verify.log" 2>&1 ||
  { cat "$out/unit-verify.log" >&2; fail "systemd-analyze verify of the installed unit"; }
if ls "$root"/etc/systemd/user/*.wants/talv-screen.service >/dev/null 2>&1; then fail "installing enabled the user unit"; fi

# --- 3. a user logs in
step "the installed program against the installed simulator, as a user"
in_root useradd --create-home --shell /bin/sh supervisor || fail "useradd in the clean system"
home=/home/supervisor
as_user() { chroot --userspec=supervisor:supervisor "$root" env -i HOME=$home USER=supervisor PATH=/usr/bin:/bin LANG=C.UTF-8 ${display:+DISPLAY=$display} "$@"; }
sim_port=$(port_free)
address=127.0.0.1:$sim_port
# The administrator's default server reaches every user's log-in dialog.
printf '[Server]\nName=%s\n' "$address" >"$root/etc/zol/zol.ini"
as_user talv-sim --listen "$address" --archive "$home/Archive" --no-console --log /tmp/talv-sim.log </dev/null >/dev/null 2>&1 &
pids+=($!)
# The clean system's X server, on a display of its own (abstract X sockets are machine-wide).
display=""
for n in $(seq "${ZOL_INSTALL_TEST_DISPLAY:-180}" $(( ${ZOL_INSTALL_TEST_DISPLAY:-180} + 9 ))); do
  in_root Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  xpid=$!
  for _ in $(seq 1 50); do [ -e "$root/tmp/.X11-unix/X$n" ] && break; kill -0 $xpid 2>/dev/null || break; sleep 0.1; done
  if [ -e "$root/tmp/.X11-unix/X$n" ] && kill -0 $xpid 2>/dev/null; then display=:$n; pids+=($xpid); break; fi
  wait $xpid 2>/dev/null
done
[ -n "$display" ] || fail "the clean system's Xvfb did not start on :${ZOL_INSTALL_TEST_DISPLAY:-180}..+9 ($(tail -n 3 "$out/xvfb.log"))"
as_user openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
as_user zol >"$out/zol.out" 2>&1 &
zol_pid=$!
pids+=($zol_pid)
wait_window() {
  local w
  for _ in $(seq 1 "$2"); do
    w=$(as_user xdotool search --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$zol_pid" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}
shot() { command -v import >/dev/null && DISPLAY=$display import -window root "$out/screen.png" 2>/dev/null; }
login=$(wait_window "Авторизация" 60) || { shot; cat "$out/zol.out" >&2; fail "the log-in dialog did not appear"; }
as_user xdotool windowactivate --sync "$login" 2>/dev/null || true
as_user xdotool type --delay 40 25
as_user xdotool key Tab
as_user xdotool type --delay 40 25
as_user xdotool key Return
main=$(wait_window "Сервер" 60) || { shot; cat "$out/zol.out" >&2; fail "the main window did not show the registered caption"; }
echo "install test: main window: $(as_user xdotool getwindowname "$main")"
shot

step "the user's folders"
ini=$root$home/.config/zol/zol.ini
[ -f "$ini" ] || fail "no settings file ~/.config/zol/zol.ini"
grep -q "^Name=$address" "$ini" || fail "~/.config/zol/zol.ini does not hold the server of the log-in: $(cat "$ini")"
logs=$(find "$root$home/.local/state/zol/Logs" -name '*_zol.log' 2>/dev/null)
[ -n "$logs" ] || fail "no log under ~/.local/state/zol/Logs"
grep -q 'Registration sent' $logs || fail "the log does not hold the registration"
[ -d "$root$home/.local/share/zol" ] || fail "no data folder ~/.local/share/zol"
[ "$(in_root stat -c %U "$home/.config/zol")" = supervisor ] || fail "~/.config/zol does not belong to the user"
[ -z "$(find "$root/usr/bin" -maxdepth 1 \( -name 'zol.*' -o -name Logs \))" ] || fail "files beside /usr/bin/zol"
kill "$zol_pid" 2>/dev/null
wait "$zol_pid" 2>/dev/null

step "the screen server with the desk's and the user's settings, as its unit reads them"
screen_port=$(port_free)
# The desk allows the supervisor and listens on the default port; the user moves the port.
printf 'TALV_SCREEN_LISTEN=127.0.0.1\nTALV_SCREEN_ALLOW=127.0.0.1/32\nTALV_SCREEN_RATE=7\n' >>"$root/etc/talv-screen.conf"
mkdir -p "$root$home/.config"
printf 'TALV_SCREEN_LISTEN=127.0.0.1:%s\n' "$screen_port" >"$root$home/.config/talv-screen.conf"
chroot "$root" chown -R supervisor:supervisor "$home/.config"
# The unit's EnvironmentFile= lines, in their order: the user's file after the desk's.
as_user sh -c 'set -a; . /etc/talv-screen.conf; . "$HOME/.config/talv-screen.conf"; exec talv-screen $TALV_SCREEN_ARGS' \
  >"$out/talv-screen.out" 2>&1 &
screen_pid=$!
pids+=($screen_pid)
for _ in $(seq 1 50); do grep -q "listening on" "$out/talv-screen.out" 2>/dev/null && break; sleep 0.1; done
grep -q "listening on 127.0.0.1:$screen_port, 7 images/s at most, .*allowed: 127.0.0.1/32" "$out/talv-screen.out" ||
  fail "talv-screen did not take the desk's and the user's settings: $(cat "$out/talv-screen.out")"
kill "$screen_pid" 2>/dev/null
wait "$screen_pid" 2>/dev/null

# --- 4. a newer commit's packages through the repository
step "the packages of a new commit, published and upgraded to"
admin_zol=$(cat "$root/etc/zol/zol.ini")
admin_screen=$(cat "$root/etc/talv-screen.conf")
git clone -q --no-hardlinks "$top" "$work/clone" || fail "git clone"
git -C "$work/clone" -c user.name="Install test" -c user.email=install-test@zol.invalid \
  commit -q --allow-empty -m "A commit after $version, made by the install test" || fail "the temporary commit"
"$work/clone/scripts/package" --out "$work/third" --repo "$repo" --key "$key" --no-checks >"$out/package-third.log" 2>&1 ||
  { tail -n 40 "$out/package-third.log" >&2; fail "scripts/package of the new commit"; }
newer=$(dpkg-deb -f "$work/third"/zol_*.deb Version)
dpkg --compare-versions "$newer" gt "$version" || fail "the new commit's version $newer is not above $version"
in_root apt-get update >"$out/apt-update2.log" 2>&1 || { cat "$out/apt-update2.log" >&2; fail "apt-get update after publishing"; }
in_root apt-get upgrade -y -q >"$out/apt-upgrade.log" 2>&1 || { tail -n 30 "$out/apt-upgrade.log" >&2; fail "apt-get upgrade"; }
for p in zol talv-screen; do
  got=$(in_root dpkg-query -W -f='${Version}' "$p")
  [ "$got" = "$newer" ] || fail "apt-get upgrade left $p at $got, not $newer"
done
[ "$(cat "$root/etc/zol/zol.ini")" = "$admin_zol" ] || fail "the upgrade lost the administrator's /etc/zol/zol.ini"
[ "$(cat "$root/etc/talv-screen.conf")" = "$admin_screen" ] || fail "the upgrade lost the desk's /etc/talv-screen.conf"
grep -q "^Name=$address" "$ini" || fail "the upgrade touched the user's settings"
echo "install test: upgraded from $version to $newer"

# --- 5. remove and purge
step "remove and purge"
in_root apt-get remove -y -q zol talv-screen >"$out/apt-remove.log" 2>&1 || { tail -n 20 "$out/apt-remove.log" >&2; fail "apt-get remove"; }
[ ! -e "$root/usr/bin/zol" ] && [ ! -e "$root/usr/bin/talv-screen" ] || fail "programs left after the removal"
[ "$(cat "$root/etc/zol/zol.ini")" = "$admin_zol" ] || fail "the removal did not keep /etc/zol/zol.ini"
[ "$(cat "$root/etc/talv-screen.conf")" = "$admin_screen" ] || fail "the removal did not keep /etc/talv-screen.conf"
in_root apt-get purge -y -q zol talv-screen >"$out/apt-purge.log" 2>&1 || { tail -n 20 "$out/apt-purge.log" >&2; fail "apt-get purge after remove"; }
[ -z "$(in_root dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' zol talv-screen 2>/dev/null | awk '$2 != "un"')" ] ||
  fail "dpkg still knows a package after the purge"
left=""
while read -r f; do
  case "$f" in */ | /usr | /usr/bin | /usr/lib | /usr/share | /etc) continue ;; esac
  # Directories that other packages share (/usr/bin, /usr/share/man/man1) stay.
  if [ -e "$root$f" ] && ! [ -d "$root$f" ]; then left+="$f "; fi
  case "$f" in */zol | */zol/* | */talv-screen | */talv-screen/*) [ -e "$root$f" ] && left+="$f " ;; esac
done <"$out/files"
[ -z "$left" ] || fail "left after the purge: $left"
[ ! -e "$root/etc/zol" ] && [ ! -e "$root/etc/talv-screen.conf" ] || fail "configuration left after the purge"
echo "install test: $(( $(date +%s) - started )) s"
echo "install test PASSED"
