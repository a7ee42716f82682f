#!/usr/bin/env bash
# The real client on the wire: tarvo (offscreen) starts with a remembered
# automatic login against tarvo-server, whose --request-log records every
# request as received. After the login the friends list must be asked for
# exactly once, in the form
#     /vendra/client/GetFrindInfo.asp?action=GetFrindInfo&UserID=ID&tmp=TICK
# (a session parameter "&sid=..." before "tmp=" is allowed) with the
# member's id, the one the online sign carries, and not before the login.
# "Once" is checked after the first new-page poll, five seconds after the
# login.
#
#   friends_wire.sh TARVO_EXECUTABLE TARVO_SERVER_EXECUTABLE
set -u
TARVO=${1:?usage: friends_wire.sh TARVO TARVO_SERVER}
SERVER=${2:?usage: friends_wire.sh TARVO TARVO_SERVER}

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
Domain=friends-wire-$$.test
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
line_number() { grep -n -m 1 -F "$1" "$work/requests.log" | cut -d: -f1; }

login=$(wait_line 'action=Login_Client' 30) || fail "the client did not log in by itself"
sign=$(wait_line 'action=AddOnLineSign&userid=[0-9]+' 30) || fail "no online sign after the login"
id=$(echo "$sign" | sed -E 's/.*action=AddOnLineSign&userid=([0-9]+).*/\1/')
[ "$id" -gt 0 ] || fail "online sign without a member id: $sign"

friends=$(wait_line 'action=GetFrindInfo' 30) || fail "no friends-list request after the login"
target=${friends#* * }
echo "$target" | grep -qE "^/vendra/client/GetFrindInfo\.asp\?action=GetFrindInfo&UserID=$id(&sid=[^&]+)?&tmp=[0-9]+$" ||
  fail "the friends-list request is not in its form: $target"
[ "$(line_number "$friends")" -gt "$(line_number "$login")" ] || fail "the friends list was asked for before the login"

# Once: still one after the first new-page poll.
wait_line 'action=GetNewDatas' 30 >/dev/null || fail "no new-page poll after the login"
count=$(grep -c 'action=GetFrindInfo' "$work/requests.log")
[ "$count" -eq 1 ] || fail "the friends list was asked for $count times"

echo "login:        $login"
echo "online sign:  $sign"
echo "friends list: $friends"
echo "1 passed, 0 failed"
exit 0
