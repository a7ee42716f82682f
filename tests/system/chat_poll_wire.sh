#!/usr/bin/env bash
# The real client on the wire: tarvo (offscreen) starts with a remembered
# automatic login against tarvo-server, whose --request-log records every
# request as received. After the login the incoming-chat poll must arrive in
# exactly the form
#     /vendra/client/ChatInfo.asp?action=AutoGetSendInfo&userid=ID&tmp=TICK
# (with the member's session "&sid=..." before "tmp=" when the service
# opened one) with the member's id (the one the online sign sent right after the login
# carries), and not before its 30-second period has passed: no poll at login
# itself. That the timer then repeats every 30 s is checked offscreen in
# ChatDialogTest (timer 6's period and what its tick sends); here the first
# poll of the real program is waited for, about half a minute.
#
#   chat_poll_wire.sh TARVO_EXECUTABLE TARVO_SERVER_EXECUTABLE
set -u
TARVO=${1:?usage: chat_poll_wire.sh TARVO TARVO_SERVER}
SERVER=${2:?usage: chat_poll_wire.sh TARVO TARVO_SERVER}

work=$(mktemp -d)
server=""; client=""
cleanup() {
  [ -n "$client" ] && kill "$client" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- request log"; cat "$work/requests.log" 2>/dev/null
  echo "--- client output"; cat "$work/client.log" 2>/dev/null
  exit 1
}

"$SERVER" --listen 127.0.0.1:0 --db :memory: --demo --quiet --adv-sign "1|0" \
  --port-file "$work/port" --request-log "$work/requests.log" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 200); do
  [ -s "$work/port" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log"; fail "tarvo-server did not start"; }
  sleep 0.1
done
port=$(head -n 1 "$work/port")
[ -n "$port" ] || fail "no port from tarvo-server"
host="127.0.0.1:$port"

# The client's program directory: every host role at the server, a lock of
# this run's own, and the demo member remembered with automatic login.
mkdir -p "$work/client"
cat > "$work/client/deploy.ini" <<INI
[Deployment]
ServiceHosts=$host
DataHosts=$host
WebSiteHost=$host
HomeSiteHost=$host
UpdateHost=$host
Domain=chat-poll-wire-$$.test
INI
cat > "$work/client/Cfg.dat" <<CFG
[UserInfo]
nopasstarvocom=1
autologintarvocom=1
usernametarvocom=$(printf demo | base64)
passwordtarvocom=$(printf demo123 | base64)
CFG

QT_QPA_PLATFORM=offscreen "$TARVO" --home "$work/client" --deploy "$work/client/deploy.ini" \
  >"$work/client.log" 2>&1 &
client=$!

# Waits up to $2 seconds for a request-log line matching $1; prints it.
wait_line() {
  local pattern=$1 limit=$2 line
  for _ in $(seq 1 $((limit * 10))); do
    line=$(grep -m 1 -E "$pattern" "$work/requests.log" 2>/dev/null)
    [ -n "$line" ] && { echo "$line"; return 0; }
    kill -0 "$client" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Seconds (with milliseconds) since midnight of a log line's time.
seconds_of() { echo "$1" | awk '{ split($2, t, ":"); printf "%.3f\n", t[1] * 3600 + t[2] * 60 + t[3] }'; }

login=$(wait_line 'action=Login_Client' 30) || fail "the client did not log in by itself"
sign=$(wait_line 'action=AddOnLineSign&userid=[0-9]+' 30) || fail "no online sign after the login"
id=$(echo "$sign" | sed -E 's/.*action=AddOnLineSign&userid=([0-9]+).*/\1/')
[ "$id" -gt 0 ] || fail "online sign without a member id: $sign"

poll=$(wait_line 'AutoGetSendInfo' 60) || fail "no AutoGetSendInfo within 60 s of the login"
target=${poll#* * }
echo "$target" | grep -qE "^/vendra/client/ChatInfo\.asp\?action=AutoGetSendInfo&userid=$id(&sid=[^&]+)?&tmp=[0-9]+$" ||
  fail "the poll is not in its form: $target"
[ "$(grep -c AutoGetSendInfo "$work/requests.log")" -eq 1 ] || fail "more than one poll at first"

# Not before its period: the timer starts with the online sign.
gap=$(awk -v a="$(seconds_of "$sign")" -v b="$(seconds_of "$poll")" 'BEGIN { d = b - a; if (d < 0) d += 86400; printf "%.3f", d }')
awk -v g="$gap" 'BEGIN { exit !(g >= 28.5) }' || fail "the first poll came ${gap} s after the login, before its 30 s period"

echo "login:       $login"
echo "online sign: $sign"
echo "first poll:  $poll  (${gap} s after the online sign)"
echo "1 passed, 0 failed"
exit 0
