#!/usr/bin/env bash
# Requests per second on "/" of the web server with many keep-alive
# connections, measured with wrk on loopback. Build first (make build).
#
#   bench/web_server/http_load.sh            # 1,000 connections, 15 s
#   CONNECTIONS=200 DURATION=5 bench/web_server/http_load.sh
set -euo pipefail

BUILD_DIR=${BUILD_DIR:-build}
PORT=${PORT:-18081}
DURATION=${DURATION:-15}
CONNECTIONS=${CONNECTIONS:-1000}
THREADS=${THREADS:-4}
target="$BUILD_DIR/bin/web_server_load_target"

command -v wrk >/dev/null || { echo "http_load.sh: wrk is missing (scripts/install-deps)"; exit 1; }
[ -x "$target" ] || { echo "http_load.sh: $target is missing (make build)"; exit 1; }

# One descriptor per connection on both sides, and some to spare.
ulimit -n $((CONNECTIONS * 2 + 256)) 2>/dev/null || true

"$target" "$PORT" $((DURATION + 20)) &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then break; fi
  sleep 0.1
done

wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --timeout 10s --latency "http://127.0.0.1:$PORT/"
