#!/usr/bin/env bash
# Puts tarvo-server and nginx under the same load, one after the other, in
# one run, and prints the ratio of their request rates.
#
# tarvo-server answers the commonest request of a running client (the empty
# new page of the 济南 listing); nginx serves the very same answer bytes as a
# static file. Both get the same generator (tarvo-server-load), the same
# number of keep-alive connections and the same time, in alternating rounds
# so that drifting background load hits both alike.
#
#   bench/server/compare-nginx.sh [--build DIR] [--connections N] [--seconds S] [--rounds R]
#
# Needs nginx (Debian: apt-get install nginx-light). Loopback only.
set -euo pipefail

build=build
connections=100
seconds=10
rounds=2
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --connections) connections=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) echo "compare-nginx: unknown option $1" >&2; exit 2 ;;
  esac
done

server=$build/server/tarvo-server
load=$build/server/tarvo-server-load
nginx=$(command -v nginx || true)
[ -n "$nginx" ] || nginx=/usr/sbin/nginx
for f in "$server" "$load" "$nginx"; do
  [ -x "$f" ] || { echo "compare-nginx: $f missing (build tarvo-server-load; apt-get install nginx-light)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tarvo-compare-XXXXXX)
chmod 755 "$work"
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# tarvo-server with the demo exchange in a database file of its own.
"$server" --demo --quiet --db "$work/tarvo.db" --listen 127.0.0.1:0 --port-file "$work/port" &
server_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
tarvo_port=$(cat "$work/port")

# The answer nginx will serve: tarvo-server's own, byte for byte.
mkdir -p "$work/www" "$work/tmp"
"$load" --port "$tarvo_port" --connections 1 --seconds 0.2 --save-body "$work/www/poll" > /dev/null
chmod 644 "$work/www/poll"

# nginx on a free port: one worker per core, like tarvo-server's I/O threads.
nginx_port=""
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 20000))
  cat > "$work/nginx.conf" <<EOF
daemon off;
master_process on;
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  keepalive_timeout 30s;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    location = /poll { default_type "text/html; charset=GBK"; }
  }
}
EOF
  "$nginx" -c "$work/nginx.conf" -p "$work" 2>/dev/null &
  nginx_pid=$!
  sleep 0.5
  if kill -0 "$nginx_pid" 2>/dev/null; then nginx_port=$port; break; fi
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=""
done
[ -n "$nginx_port" ] || { echo "compare-nginx: nginx did not start (see $work/nginx-error.log)" >&2; exit 1; }

rate() { awk '/^throughput/ {print $2}'; }
p99() { awk '/^latency/ {for (i = 1; i <= NF; ++i) if ($i == "p99") print $(i + 1)}'; }

tarvo_total=0
nginx_total=0
for round in $(seq "$rounds"); do
  out=$("$load" --port "$nginx_port" --path /poll --connections "$connections" --seconds "$seconds")
  n=$(echo "$out" | rate)
  echo "round $round nginx:        $n requests/s, p99 $(echo "$out" | p99) ms"
  out=$("$load" --port "$tarvo_port" --connections "$connections" --seconds "$seconds")
  t=$(echo "$out" | rate)
  echo "round $round tarvo-server: $t requests/s, p99 $(echo "$out" | p99) ms"
  nginx_total=$((nginx_total + n))
  tarvo_total=$((tarvo_total + t))
done
awk -v t="$tarvo_total" -v n="$nginx_total" -v r="$rounds" 'BEGIN {
  printf "mean: tarvo-server %.0f requests/s, nginx %.0f requests/s, ratio %.2f\n", t / r, n / r, t / n
}'
