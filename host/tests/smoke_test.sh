#!/usr/bin/env bash
# The real executable under Xvfb: its window seen from outside (title, size,
# minimum size, centred, icon, status 0 on close), then the smoke variant's
# checks from inside the page, twice, to see page storage persist.
# Usage: smoke_test.sh VELTORI VELTORI_SMOKE X11_CLOSE [SCREENSHOT.png]
set -uo pipefail

if [ -z "${VELTORI_SMOKE_INNER:-}" ]; then
  VELTORI_SMOKE_INNER=1 exec timeout 170 xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$@"
fi

app=$1 smoke=$2 closer=$3 screenshot=${4:-}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Fresh storage and no desktop session for the run.
export HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config NO_AT_BRIDGE=1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

"$app" &
pid=$!
# The mapped window titled Veltori (GTK's hidden leader window has the name too).
find_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Veltori"/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && { xwininfo -id "$id"; return 0; }
  done
  return 1
}
for _ in $(seq 1 100); do
  info=$(find_window) && break
  sleep 0.2
done
if [ -z "${info:-}" ]; then
  fail "no window named Veltori appeared"
  kill "$pid" 2>/dev/null
else
  pass "window titled Veltori"
  width=$(awk '/Width:/ {print $2}' <<<"$info")
  height=$(awk '/Height:/ {print $2}' <<<"$info")
  x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  [ "$width x $height" = "980 x 720" ] && pass "size 980 x 720" || fail "size $width x $height"
  [ "$x,$y" = "310,240" ] && pass "centred at 310,240" || fail "placed at $x,$y, not centred"
  wid=$(awk '/Window id:/ {print $4}' <<<"$info")
  hints=$(xprop -id "$wid" WM_NORMAL_HINTS _NET_WM_ICON WM_CLASS 2>/dev/null)
  grep -q "minimum size: 360 by 520" <<<"$hints" && pass "minimum size 360 x 520" || fail "minimum size: $hints"
  grep -q "Icon (32 x 32)" <<<"$hints" && pass "32 x 32 window icon" || fail "window icon"
  if [ -n "$screenshot" ]; then
    sleep 1
    import -window root "$screenshot" 2>/dev/null && echo "screenshot: $screenshot"
  fi
  helpers=$(pgrep -P "$pid" | tr '\n' ' ')
  [ -n "$helpers" ] && pass "web and network processes: $helpers" || fail "no helper processes"
  "$closer" Veltori || fail "could not ask the window to close"
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    fail "still running after the window was closed"
    kill "$pid"
  fi
fi
wait "$pid"
status=$?
[ "$status" = 0 ] && pass "exit status 0 after close" || fail "exit status $status"
# The helpers finish their own writes and go within a moment.
for _ in $(seq 1 50); do
  alive=""
  for helper in ${helpers:-}; do kill -0 "$helper" 2>/dev/null && alive="$alive $helper"; done
  [ -z "$alive" ] && break
  sleep 0.1
done
[ -z "$alive" ] && pass "nothing left running" || fail "helper processes left running:$alive"

# Without a display the start fails with one line and an abnormal end.
message=$(env -u DISPLAY -u WAYLAND_DISPLAY bash -c 'ulimit -c 0; exec "$0"' "$app" 2>&1)
status=$?
if [ "$status" -gt 128 ] && grep -q "^error while running the application: cannot open a display" <<<"$message"; then
  pass "no display: abnormal end ($status) with: $message"
else
  fail "no display: status $status, message: $message"
fi

for run in 1 2; do
  out=$(timeout 60 "$smoke" 2>&1)
  status=$?
  echo "$out" | grep -v '^ok: asset'
  [ "$status" = 0 ] && pass "smoke run $run" || fail "smoke run $run ended with status $status"
  stored=$(sed -n 's/^storage: before=\(.*\) wrote=.*/\1/p' <<<"$out")
  if [ "$run" = 2 ]; then
    [ "$stored" = "$wrote" ] && pass "page storage kept across runs" || fail "storage after restart: '$stored', wanted '$wrote'"
  fi
  wrote=$(sed -n 's/^storage: before=.* wrote=\(.*\)/\1/p' <<<"$out")
done

# Each smoke run downloads two files of the same name: none is overwritten.
count=$(ls "$home"/morvena-anki*.csv 2>/dev/null | wc -l)
[ "$count" = 4 ] && pass "downloads saved side by side" || fail "downloads: $(ls "$home")"
[ -d "$XDG_DATA_HOME/com.kelvani.tavro" ] && pass "storage in the per-user data folder" || fail "no per-user data folder"
echo "$failures failed"
[ "$failures" = 0 ]
