#!/usr/bin/env bash
# PostinstTest.sh POSTINST
# Runs the package's post-install step for real, each time in a private mount namespace
# whose /usr/libexec is a fresh tmpfs: where setcap fails, its own reason must reach the
# output, so that whoever installs knows what to mend. Needs root.
set -uo pipefail
postinst=$1

[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root (mount namespaces, setcap)"; exit 77; }
command -v setcap >/dev/null || { echo "SKIP: setcap is not installed"; exit 77; }
unshare -m --propagation private true 2>/dev/null || { echo "SKIP: no mount namespace may be made here"; exit 77; }

failures=0
# check WHAT SETUP EXPECTED: SETUP runs in the namespace before the post-install step.
check() {
  local out
  out=$(unshare -m --propagation private sh -c "mount -t tmpfs quillo-test /usr/libexec && $2 && sh '$postinst' configure" 2>&1)
  if grep -qF -- "$3" <<<"$out"; then
    echo "ok:   $1"
  else
    echo "FAIL: $1: expected \"$3\" in:"
    echo "$out"
    failures=$((failures + 1))
  fi
}
helper=/usr/libexec/quillo/quillo-icmp-helper
install_helper="mkdir -p /usr/libexec/quillo && cp /bin/true $helper"
check "the helper is missing" "true" \
  "quillo: could not give $helper the capability cap_net_raw: "
check "the helper is missing: why" "true" "No such file or directory"
check "a read-only file system" "$install_helper && mount -o remount,ro /usr/libexec" "Read-only file system"
check "the capability is given" "$install_helper" "quillo: gave $helper the capability cap_net_raw"
[ $failures -eq 0 ]
