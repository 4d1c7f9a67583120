#!/usr/bin/env bash
# The window's first paint with no network: from before the process starts to the first
# expose of the window (offscreen platform), median of several runs, for an address
# service that refuses and one that drops (says nothing), each with the fetch beside the
# shown window and, as the peer, with the fetch before the window shows (--sync).
# Runs in a private network and mount namespace made for it: a veth pair inside it holds a
# default route and makes the machine look connected, and every packet stays on 127.0.0.1
# (the name server is 127.0.0.1, where nothing answers).
#   bench/window/first-paint.sh [path/to/bench_window_start] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(readlink -f "${1:-$root/build/bench/window/bench_window_start}")
runs=${2:-5}
[ -x "$bin" ] || { echo "no bench_window_start at $bin (build it first)" >&2; exit 2; }

exec unshare -r -n -m bash -s "$bin" "$runs" <<'INSIDE'
set -euo pipefail
bin=$1 runs=$2
ip link set lo up
ip link add quillo0 type veth peer name quillo1
ip addr add 10.77.0.2/24 dev quillo0
ip link set quillo1 up
ip link set quillo0 up
ip route add default via 10.77.0.1
resolv=$(mktemp)
echo "nameserver 127.0.0.1" >"$resolv"
mount --bind "$resolv" /etc/resolv.conf

# A listener whose one-place queue is kept full: the kernel drops every further SYN, as a
# firewall that drops does.
port_file=$(mktemp)
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(0)
held = socket.create_connection(s.getsockname())
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(600)
' "$port_file" &
dropper=$!
trap 'kill $dropper 2>/dev/null; rm -f "$resolv" "$port_file"' EXIT
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
drop_port=$(cat "$port_file")

export QT_QPA_PLATFORM=offscreen
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() { # url, mode flag: prints the median in ms
  local url=$1 flag=$2 i t0 t1
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    t1=$(QUILLO_PUBLIC_ADDRESS_URL=$url "$bin" $flag 2>/dev/null)
    echo $(( (t1 - t0) / 1000000 ))
  done | median
}
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-32s %12s %12s %8s\n' "address service" "beside (ms)" "before (ms)" "ratio"
for case in "refuses https://127.0.0.1:1/" "drops https://127.0.0.1:$drop_port/"; do
  name=${case%% *} url=${case#* }
  beside=$(measure "$url" "")
  before=$(measure "$url" --sync)
  printf '%-32s %12s %12s %8s\n' "$name" "$beside" "$before" \
    "$(awk -v a="$beside" -v b="$before" 'BEGIN {printf "%.2f", a / b}')"
done
INSIDE
