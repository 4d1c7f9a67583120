#!/usr/bin/env bash
# Runs a command inside the client namespace of the testbed TAG, telling it where it is
# (QUILLO_TESTBED_NS), so that code aimed at testbed addresses can check first.
set -euo pipefail
tag=${1:?usage: testbed-run.sh TAG COMMAND [ARGS...]}
shift
exec ip netns exec "quillo-client-$tag" env QUILLO_TESTBED_NS="quillo-client-$tag" "$@"
