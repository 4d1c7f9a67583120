#!/usr/bin/env bash
# Sweeps the testbed's /24 with quillo-cli range once per way of sending ICMP: a raw socket
# (root), a datagram socket (nobody, ping_group_range opened) and the ICMP helper (nobody,
# range "1 0", a copy of the helper given cap_net_raw). Prints the best wall time of each,
# their ratios to the raw socket, and whether all three found the same answering hosts.
# Needs root (network namespaces, setcap).
#   bench/range/ways-of-sending.sh [build dir] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(readlink -f "${1:-$root/build}")
runs=${2:-5}
testbed=$root/tests/testbed
cli=$build/cli/quillo-cli
if [ ! -x "$cli" ] || [ ! -x "$build/libexec/quillo/quillo-icmp-helper" ]; then
  echo "build quillo-cli and quillo-icmp-helper first" >&2
  exit 2
fi
[ "$(id -u)" -eq 0 ] || { echo "needs root for the testbed's namespaces and setcap" >&2; exit 2; }

tag=p$$
work=$(mktemp -d)
chmod 755 "$work"
# Laid out as installed: quillo-cli finds the helper only beside itself.
mkdir -p "$work/bin" "$work/libexec/quillo"
cp "$cli" "$work/bin/"
cp "$build/libexec/quillo/quillo-icmp-helper" "$work/libexec/quillo/"
chmod -R go+rX "$work"
setcap cap_net_raw+ep "$work/libexec/quillo/quillo-icmp-helper"
cli=$work/bin/quillo-cli
trap '"$testbed/testbed-down.sh" "$tag"; rm -rf "$work"' EXIT
"$testbed/testbed-up.sh" "$tag"

"$testbed/testbed-run.sh" "$tag" bash -s "$cli" "$runs" "$testbed" <<'INSIDE'
set -euo pipefail
cli=$1 runs=$2 testbed=$3
# Everything below sends to 10.213.7.0/24: only from inside the testbed's client namespace.
"$testbed/testbed-check.sh"
range=/proc/sys/net/ipv4/ping_group_range
nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all "$@"; }
now() { date +%s%N; }
sweep() { # WAY: prints the best time in microseconds, keeps the answering set in $way.set
  local way=$1 best=0 t0 t1 out
  for ((i = 0; i < runs; i++)); do
    case $way in
      raw) echo "1 0" >$range; t0=$(now); out=$("$cli" --verbose range 10.213.7.0 10.213.7.255 2>/tmp/way.$$) ;;
      datagram) echo "0 2147483647" >$range; t0=$(now); out=$(nobody "$cli" --verbose range 10.213.7.0 10.213.7.255 2>/tmp/way.$$) ;;
      helper) echo "1 0" >$range; t0=$(now); out=$(nobody "$cli" --verbose range 10.213.7.0 10.213.7.255 2>/tmp/way.$$) ;;
    esac
    t1=$(now)
    (( best == 0 || (t1 - t0) / 1000 < best )) && best=$(( (t1 - t0) / 1000 ))
  done
  sed -n 's/^Test Ip  \(.*\)  Ok$/\1/p' <<<"$out" | tr '\n' ' ' >"/tmp/way.$$.$way"
  printf '%-9s %d.%03d s  %s  (%s)\n' "$way" $((best / 1000000)) $((best / 1000 % 1000)) "$(cat "/tmp/way.$$.$way")" "$(cat /tmp/way.$$)" >&2
  echo "$best"
}
raw=$(sweep raw); datagram=$(sweep datagram); helper=$(sweep helper)
awk -v r="$raw" -v d="$datagram" -v h="$helper" 'BEGIN { printf "ratio datagram/raw: %.2f   helper/raw: %.2f\n", d / r, h / r }'
same=$(cat /tmp/way.$$.raw /tmp/way.$$.datagram /tmp/way.$$.helper | tr ' ' '\n' | sort | uniq -c | awk '$1 != 3' | wc -l)
rm -f /tmp/way.$$*
if [ "$same" -eq 0 ]; then echo "answering sets: equal"; else echo "answering sets: DIFFERENT"; exit 1; fi
INSIDE
