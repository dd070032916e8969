#!/usr/bin/env bash
# Starts the real program under Xvfb in a fresh folder, as a new user would:
# its window appears, a screenshot shows it drawn, the default configuration
# is written, and closing the window ends the process promptly.
# usage: window_smoke_test.sh <velorinirc> <close_window>
set -euo pipefail

client=$(realpath "$1")
close_window=$(realpath "$2")
work=$(mktemp -d)
xvfb_pid=""
client_pid=""

cleanup() {
  [ -n "$client_pid" ] && kill -9 "$client_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  [ -s "$work/client.log" ] && { echo "--- client output:" >&2; cat "$work/client.log" >&2; }
  exit 1
}

# Xvfb picks a free display itself and writes its number once it is ready.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM

mkdir "$work/home"
cd "$work/home"
# The X keyboard library hands strndup a counted buffer without a final NUL,
# which ASan's strict string checks read past: those checks stay off here.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0" "$client" >"$work/client.log" 2>&1 &
client_pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name VelorinIRC | head -n1) ||
  fail "no window named VelorinIRC appeared"
[ -n "$window" ] || fail "no window named VelorinIRC appeared"
# Let the first frame be painted before the picture is taken.
sleep 1
import -window root "$work/screen.png" || fail "cannot take a screenshot"

# The window is drawn: the dark background fills its corner, and its texts
# and controls make far more than a few colours.
size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$size" = "1280x820" ] || fail "window size is $size, not 1280x820"
corner=$(convert "$work/screen.png" -crop 1x1+2+2 -format '%[hex:p{0,0}]' info:)
case "$corner" in 0B1118*) ;; *) fail "window corner is #$corner, not the dark background #0B1118" ;; esac
colours=$(convert "$work/screen.png" -crop 1280x820+0+0 -format '%k' info:)
[ "$colours" -gt 50 ] || fail "the window shows only $colours colours: nothing drawn"

# A first start writes the default configuration, for the owner only, and
# leaves the settings file alone until a setting changes.
[ -f velorinirc.toml ] || fail "velorinirc.toml was not created"
grep -qx 'active_network = "Nimbrel"' velorinirc.toml || fail "velorinirc.toml lacks the default network: $(cat velorinirc.toml)"
grep -q '"VelorinUser"' velorinirc.toml || fail "velorinirc.toml lacks the default nickname"
[ "$(stat -c %a velorinirc.toml)" = "600" ] || fail "velorinirc.toml is readable by others"
[ ! -e velorinirc-ui.toml ] || fail "velorinirc-ui.toml was written at start-up"

# Closing the window ends the process at once, with a clean exit, and
# writes nothing.
cp velorinirc.toml "$work/config.before"
"$close_window" "$window" || fail "cannot ask the window to close"
for _ in $(seq 50); do
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$client_pid" 2>/dev/null && fail "the program still runs 5 s after its window closed"
status=0
wait "$client_pid" || status=$?
client_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
cmp -s velorinirc.toml "$work/config.before" || fail "velorinirc.toml changed when the window closed"
[ ! -e velorinirc-ui.toml ] || fail "velorinirc-ui.toml was written when the window closed"
echo "window smoke test passed"
