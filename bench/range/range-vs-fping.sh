#!/usr/bin/env bash
# Sweeps the testbed's /24 with quillo-cli range and with fping (same 300 ms time-out, no
# retries), inside a testbed made for this run; prints both wall times, their ratio and
# whether the answering sets are equal. Needs root (network namespaces).
#   bench/range/range-vs-fping.sh [path/to/quillo-cli] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cli=$(readlink -f "${1:-$root/build/cli/quillo-cli}")
runs=${2:-5}
testbed=$root/tests/testbed
[ -x "$cli" ] || { echo "no quillo-cli at $cli (build it first)" >&2; exit 2; }
command -v fping >/dev/null || { echo "fping is not installed" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "needs root to make the testbed's network namespaces" >&2; exit 2; }

tag=p$$
trap '"$testbed/testbed-down.sh" "$tag"' EXIT
"$testbed/testbed-up.sh" "$tag"

"$testbed/testbed-run.sh" "$tag" bash -s "$cli" "$runs" "$testbed" <<'INSIDE'
set -euo pipefail
cli=$1 runs=$2 testbed=$3
# Everything below sends to 10.213.7.0/24: only from inside the testbed's client namespace.
"$testbed/testbed-check.sh"
net=10.213.7
now() { date +%s%N; }
best_quillo=0 best_fping=0 best_fping1=0 best_start=0
for ((i = 0; i < runs; i++)); do
  t0=$(now); "$cli" check-ip 1.2.3.4; t1=$(now)
  quillo=$("$cli" range $net.0 $net.255); t2=$(now)
  fping_out=$(fping -a -q -g $net.0/24 -t 300 -r 0 2>/dev/null || true); t3=$(now)
  fping -a -q -g $net.0/24 -t 300 -r 0 -i 1 >/dev/null 2>&1 || true; t4=$(now)
  start=$(( (t1 - t0) / 1000 )); q=$(( (t2 - t1) / 1000 )); f=$(( (t3 - t2) / 1000 )); f1=$(( (t4 - t3) / 1000 ))
  (( best_fping1 == 0 || f1 < best_fping1 )) && best_fping1=$f1
  (( best_start == 0 || start < best_start )) && best_start=$start
  (( best_quillo == 0 || q < best_quillo )) && best_quillo=$q
  (( best_fping == 0 || f < best_fping )) && best_fping=$f
done
quillo_set=$(sed -n 's/^Test Ip  \(.*\)  Ok$/\1/p' <<<"$quillo" | sort -V | tr '\n' ' ')
fping_set=$(sort -V <<<"$fping_out" | tr '\n' ' ')
printf 'answering (quillo-cli): %s\n' "$quillo_set"
printf 'answering (fping):      %s\n' "$fping_set"
printf 'quillo-cli range /24:   %d.%03d s (best of %d; of which process start-up about %d.%03d s)\n' \
  $((best_quillo / 1000000)) $((best_quillo / 1000 % 1000)) "$runs" $((best_start / 1000000)) $((best_start / 1000 % 1000))
printf 'fping -t 300 -r 0 /24:  %d.%03d s (best of %d)\n' $((best_fping / 1000000)) $((best_fping / 1000 % 1000)) "$runs"
printf 'fping ... -i 1 /24:     %d.%03d s (best of %d)\n' $((best_fping1 / 1000000)) $((best_fping1 / 1000 % 1000)) "$runs"
awk -v q="$best_quillo" -v f="$best_fping" -v f1="$best_fping1" \
  'BEGIN { printf "ratio quillo/fping:     %.2f (against -i 1: %.2f)\n", q / f, q / f1 }'
if [ "$quillo_set" = "$fping_set" ]; then echo "answering sets:         equal"; else echo "answering sets:         DIFFERENT"; exit 1; fi
INSIDE
