#!/usr/bin/env bash
# The wide sweeps inside a testbed made for this run: the routed 10.214.0.0/16 with
# quillo-cli range, fping -g (-i 1) and nmap -sn, all with a 300 ms time-out and no retries,
# one after the other in one run; then the on-link 10.215.0.0/20 with quillo-cli alone.
# Prints each wall time, the ratios, the load, and whether all saw the same answering set.
# Needs root (network namespaces). nmap and fping send only inside the testbed's client
# namespace, only to the testbed's blocks.
#   bench/range/wide-sweep.sh [path/to/quillo-cli]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cli=$(readlink -f "${1:-$root/build/cli/quillo-cli}")
testbed=$root/tests/testbed
[ -x "$cli" ] || { echo "no quillo-cli at $cli (build it first)" >&2; exit 2; }
for tool in fping nmap; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/install-deps --test)" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "needs root to make the testbed's network namespaces" >&2; exit 2; }

tag=p$$
trap '"$testbed/testbed-down.sh" "$tag"' EXIT
"$testbed/testbed-up.sh" "$tag"

"$testbed/testbed-run.sh" "$tag" bash -s "$cli" "$testbed" <<'INSIDE'
set -euo pipefail
cli=$1 testbed=$2
# Everything below sends to 10.214.0.0/16 and 10.215.0.0/20: only from inside the
# testbed's client namespace.
"$testbed/testbed-check.sh"
now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lines() { sed -n 's/^Test Ip  \(.*\)  Ok$/\1/p' "$1" | sort -V; }

echo "load before: $(uptime)"
t0=$(now); "$cli" range 10.214.0.0/16 >"$work/quillo" 2>"$work/quillo.err" || true; t1=$(now)
fping -a -q -g 10.214.0.0/16 -t 300 -r 0 -i 1 >"$work/fping" 2>/dev/null || true; t2=$(now)
nmap -sn -n -PE --max-retries 0 --max-rtt-timeout 300ms --initial-rtt-timeout 300ms \
  -oG "$work/nmap.g" 10.214.0.0/16 >/dev/null 2>&1 || true; t3=$(now)
echo "load after:  $(uptime)"
lines "$work/quillo" >"$work/quillo.set"
sort -V "$work/fping" >"$work/fping.set"
sed -n 's/^Host: \([0-9.]*\) .*Status: Up$/\1/p' "$work/nmap.g" | sort -V >"$work/nmap.set"
q=$(ms $t0 $t1) f=$(ms $t1 $t2) n=$(ms $t2 $t3)
echo "routed /16: quillo-cli range ${q} ms ($(wc -l <"$work/quillo.set") answering)," \
  "fping -g -i 1 ${f} ms ($(wc -l <"$work/fping.set")), nmap -sn ${n} ms ($(wc -l <"$work/nmap.set"))"
awk -v q="$q" -v f="$f" -v n="$n" 'BEGIN {
  best = f < n ? f : n
  printf "ratios: fping/quillo %.1f, nmap/quillo %.1f; faster peer/quillo %.1f (goal >= 5)\n", f / q, n / q, best / q }'
same=yes
cmp -s "$work/quillo.set" "$work/fping.set" || same=no
cmp -s "$work/quillo.set" "$work/nmap.set" || same=no
echo "answering sets equal (quillo-cli, fping, nmap): $same"
[ -s "$work/quillo.err" ] && { echo "quillo-cli said:"; cat "$work/quillo.err"; }

t0=$(now); "$cli" range 10.215.0.0/20 >"$work/link" 2>"$work/link.err" || true; t1=$(now)
echo "on-link /20: quillo-cli range $(ms $t0 $t1) ms, answering: $(lines "$work/link" | tr '\n' ' ')"
if [ -s "$work/link.err" ]; then echo "send errors:"; cat "$work/link.err"; else echo "send errors: none"; fi
[ "$same" = yes ]
INSIDE
