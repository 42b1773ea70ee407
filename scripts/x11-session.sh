# Sourced by scripts/run and by its test: a virtual screen with a window manager, and the log-in
# typed into the program's dialog as a user would. Every function says why when it fails and
# returns non-zero; nothing here exits.
#
# A key typed before the dialog has the focus is lost (the first "2" of "25" made operator "5"),
# so nothing is typed until the window manager runs, the dialog is mapped and has the focus.

x11_xvfb_pid=""
x11_wm_pid=""
x11_display=""

x11_say() {
  echo "run: $*" >&2
}

# Starts Xvfb on $1 (":N"; empty: a free display the server picks) and waits for it; the display
# is then in x11_display.
x11_start_display() {
  x11_display=$1
  local fifo=""
  if [ -z "$x11_display" ]; then
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp 7>"$fifo" >/dev/null 2>&1 &
    x11_xvfb_pid=$!
    local n=""
    read -r -t 10 n <"$fifo" || true
    rm -f "$fifo"
    [ -n "$n" ] && x11_display=":$n"
  else
    Xvfb "$x11_display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    x11_xvfb_pid=$!
  fi
  if [ -n "$x11_display" ]; then
    for _ in $(seq 1 100); do
      xdpyinfo -display "$x11_display" >/dev/null 2>&1 && return 0
      kill -0 "$x11_xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  x11_say "the virtual screen ${x11_display:-(any free one)} did not start (is the display in use?)"
  return 1
}

# True once a window manager has taken the display: the root window names its check window.
x11_wm_running() {
  xprop -display "$DISPLAY" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# Starts the window manager (the shell command in X11_WM, openbox by default) and waits until it
# has taken the display; one that dies on the way is started again, twice at most.
x11_start_wm() {
  local wm=${X11_WM:-exec openbox --sm-disable}
  for _ in 1 2 3; do
    sh -c "$wm" >/dev/null 2>&1 &
    x11_wm_pid=$!
    for _ in $(seq 1 100); do
      x11_wm_running && return 0
      kill -0 "$x11_wm_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$x11_wm_pid" 2>/dev/null || true
    wait "$x11_wm_pid" 2>/dev/null || true
    x11_wm_pid=""
  done
  x11_say "the window manager did not take the display $DISPLAY"
  return 1
}

x11_stop() {
  if [ -n "$x11_wm_pid" ]; then kill "$x11_wm_pid" 2>/dev/null || true; fi
  if [ -n "$x11_xvfb_pid" ]; then kill "$x11_xvfb_pid" 2>/dev/null || true; fi
  x11_wm_pid=""
  x11_xvfb_pid=""
}

# Prints the first mapped window whose name contains $1, waiting up to $2 seconds.
x11_wait_window() {
  local w
  for _ in $(seq 1 $(($2 * 4))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# Gives window $1 the focus and checks that it has it (the window manager's active window or
# the X input focus).
x11_focus() {
  local w=$1
  for _ in $(seq 1 20); do
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || xdotool windowfocus --sync "$w" >/dev/null 2>&1 || true
    if [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] || [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ]; then
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# One log-in: the dialog found mapped and focused, both fields replaced, then the registered
# caption awaited. $1 identifier, $2 password, $3 seconds to wait for the caption.
x11_login_once() {
  local login
  if ! login=$(x11_wait_window "Авторизация" 40); then
    x11_say "the log-in dialog did not appear"
    return 1
  fi
  if ! x11_focus "$login"; then
    x11_say "the log-in dialog did not get the focus"
    return 1
  fi
  # The identifier field has the focus when the dialog opens; what a first attempt left in the
  # fields is replaced.
  xdotool key --delay 40 ctrl+a BackSpace
  xdotool type --delay 40 "$1"
  xdotool key --delay 40 Tab ctrl+a BackSpace
  xdotool type --delay 40 "$2"
  # A key lost on the way shows as the focus gone elsewhere before the log-in is confirmed.
  if ! [ "$(xdotool getactivewindow 2>/dev/null)" = "$login" ]; then
    x11_say "the log-in dialog lost the focus while the log-in was typed"
    return 1
  fi
  xdotool key Return
  # The registered caption, or a refusal's message dialog ("... ОШИБКА !!") instead.
  local until=$((SECONDS + $3))
  while [ "$SECONDS" -lt "$until" ]; do
    [ -n "$(xdotool search --onlyvisible --name "Сервер" 2>/dev/null)" ] && return 0
    if [ -n "$(xdotool search --onlyvisible --name "ОШИБКА" 2>/dev/null)" ]; then
      x11_say "the log-in was refused (an error message came instead of the registered caption)"
      return 1
    fi
    sleep 0.25
  done
  x11_say "the program did not show the registered caption (\"... (Сервер ...)\") within $3 s"
  return 1
}

# Logs in as $1 with password $2 and waits for the registered caption (X11_LOGIN_WAIT seconds,
# 40 unless set); tries once more after a failed attempt (closing the refusal's message first).
# Fails, saying why, when the caption never appears.
x11_login() {
  local wait=${X11_LOGIN_WAIT:-40}
  if x11_login_once "$1" "$2" "$wait"; then
    return 0
  fi
  x11_say "trying the log-in once more"
  # A refusal is a message dialog ("... ОШИБКА !!"); the log-in dialog comes back after it.
  local message
  for _ in 1 2 3 4 5; do
    message=$(x11_wait_window "ОШИБКА" 2) || break
    x11_focus "$message" && xdotool key Return
    sleep 0.5
  done
  if x11_login_once "$1" "$2" "$wait"; then
    return 0
  fi
  x11_say "the log-in failed twice: the program is not registered"
  return 1
}
