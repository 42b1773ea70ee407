#!/usr/bin/env bash
# The build dependencies are written twice, in debian/control (for dpkg-buildpackage) and in
# scripts/setup (for a developer's machine and CI); this keeps them from drifting apart. Every
# package of Build-Depends must be in scripts/setup, and every package of scripts/setup must be a
# build dependency or be named below as needed only to run, test or package.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Packages of scripts/setup that building the Release packages does not need, with the reason.
not_build=(
  # the compiler and its cache: build-essential is every build's, ccache only speeds it up
  g++ ccache
  # tests, sanitizers, fuzzing, benchmarks (the package build has ZOL_TESTS=OFF)
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # running and looking at the program: Qt's platform plugins, the multimedia back end, the
  # virtual display, the window manager, screenshots, sound, the mixer, fonts
  qt6-qpa-plugins libqt6multimedia6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb xauth x11-utils imagemagick openbox wmctrl xdotool pulseaudio pulseaudio-utils pavucontrol
  fonts-dejavu-core fonts-liberation
  # making and checking packages and the repository, the install test's clean system
  dpkg-dev lintian desktop-file-utils systemd python3 apt-utils gnupg debootstrap
  # reading exported reports back in the tests (PDF text, the sheets inside an XLSX)
  poppler-utils unzip
  # the floor's history: Qt's SQL drivers are loaded at run time (zol depends on them), the
  # PostgreSQL server and the sqlite3 shell serve its tests
  libqt6sql6-sqlite libqt6sql6-psql postgresql sqlite3
  # making compressed test recordings (GSM, MP3) for the archive's tests and benchmark
  sox ffmpeg
  # the analysis's references and labelled material: libebur128 checks our loudness meter, the
  # other voice detector is measured beside ours, espeak-ng speaks the test speech
  libebur128-dev libwebrtc-audio-processing-dev espeak-ng
  # what the screen recordings' benchmark draws on the virtual display
  xterm x11-apps
  # the soak's heap profile
  heaptrack
)

# The array packages=( ... ) of scripts/setup, without comments.
mapfile -t setup < <(sed -n '/^packages=(/,/^)/p' scripts/setup | sed -e '1d' -e '$d' -e 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
[ ${#setup[@]} -gt 0 ] || { echo "build-deps-test: no packages=( ... ) in scripts/setup" >&2; exit 1; }
# Build-Depends of debian/control, names only; debhelper-compat is debhelper's.
mapfile -t control < <(sed -n '/^Build-Depends:/,/^[A-Z]/p' debian/control | sed -e '1s/^Build-Depends://' -e '/^[A-Z]/d' |
  tr ',' '\n' | sed -e 's/[[(<].*//' -e 's/|.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d' -e 's/^debhelper-compat$/debhelper/' | sort -u)
mapfile -t exempt < <(printf '%s\n' "${not_build[@]}" | sort -u)

status=0
missing=$(comm -23 <(printf '%s\n' "${control[@]}") <(printf '%s\n' "${setup[@]}"))
if [ -n "$missing" ]; then
  echo "build-deps-test: in debian/control's Build-Depends but not in scripts/setup:" $missing >&2
  status=1
fi
unlisted=$(comm -23 <(printf '%s\n' "${setup[@]}") <(printf '%s\n' "${control[@]}" "${exempt[@]}" | sort -u))
if [ -n "$unlisted" ]; then
  echo "build-deps-test: in scripts/setup but neither a build dependency in debian/control nor named as" \
    "run/test-only in tests/install/build-deps-test.sh:" $unlisted >&2
  status=1
fi
stale=$(comm -23 <(printf '%s\n' "${exempt[@]}") <(printf '%s\n' "${setup[@]}"))
if [ -n "$stale" ]; then
  echo "build-deps-test: named as run/test-only but no longer in scripts/setup:" $stale >&2
  status=1
fi
[ $status -eq 0 ] && echo "build-deps-test: debian/control and scripts/setup agree (${#control[@]} build dependencies)"
exit $status
