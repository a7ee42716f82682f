#!/usr/bin/env bash
# Starts the real tarvo twice on a virtual X display: the second copy must show
# "Tarvo已经运行" in a box captioned "提示", end with exit code 0 once the box is
# closed, and leave no window behind; the first copy keeps running.
#
#   second_copy.sh TARVO_EXECUTABLE
# Exit 77 (skipped) when Xvfb or xdotool is not installed.
set -u
TARVO=${1:?usage: second_copy.sh TARVO_EXECUTABLE}
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || { echo "skipped: needs xvfb-run and xdotool"; exit 77; }

if [ -z "${SECOND_COPY_INSIDE:-}" ]; then
  export SECOND_COPY_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

unset QT_QPA_PLATFORM   # a real X display, not offscreen
work=$(mktemp -d)
first=""; second=""
cleanup() {
  [ -n "$first" ] && kill "$first" 2>/dev/null
  [ -n "$second" ] && kill "$second" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Nothing listens on port 9 of loopback: the client asks nothing of a service
# before its login, and the lock is named after this test's own domain.
mkdir -p "$work/a" "$work/b"
for d in a b; do
  cat > "$work/$d/deploy.ini" <<INI
[Deployment]
ServiceHosts=127.0.0.1:9
DataHosts=127.0.0.1:9
WebSiteHost=127.0.0.1:9
HomeSiteHost=127.0.0.1:9
Domain=second-copy-$$.test
INI
done

# Waits up to $2 seconds for a window of process $1 whose name matches $3.
wait_window() {
  local pid=$1 limit=$2 name=$3 i
  for i in $(seq 1 $((limit * 10))); do
    w=$(xdotool search --all --pid "$pid" --name "$name" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

"$TARVO" --home "$work/a" --deploy "$work/a/deploy.ini" >"$work/first.log" 2>&1 &
first=$!
wait_window "$first" 30 "Tarvo用户登录" >/dev/null || { cat "$work/first.log"; fail "the first copy shows no login dialog"; }

"$TARVO" --home "$work/b" --deploy "$work/b/deploy.ini" >"$work/second.log" 2>&1 &
second=$!
box=$(wait_window "$second" 30 "^提示$") || { cat "$work/second.log"; fail "the second copy shows no \"提示\" box"; }
# The box's text is not visible to xdotool; the program says it on its
# standard error as well. No other window: no main window, no login dialog.
grep -q "Tarvo已经运行" "$work/second.log" || { cat "$work/second.log"; fail "the second copy did not say \"Tarvo已经运行\""; }
others=$(xdotool search --all --onlyvisible --pid "$second" --name "." 2>/dev/null | grep -v -x "$box" | wc -l)
[ "$others" -eq 0 ] || fail "the second copy shows $others other window(s)"
[ -f "$work/b/Cfg.dat" ] && fail "the second copy wrote its settings file before refusing"

xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
sleep 0.3
xdotool key --clearmodifiers Return
for i in $(seq 1 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the second copy is still running after its box was closed"
wait "$second"; code=$?; second=""
[ "$code" -eq 0 ] || fail "the second copy exited with $code, not 0"

kill -0 "$first" 2>/dev/null || fail "the first copy ended"
wait_window "$first" 2 "Tarvo用户登录" >/dev/null || fail "the first copy lost its login dialog"
echo "1 passed, 0 failed"
exit 0
