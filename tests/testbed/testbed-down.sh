#!/usr/bin/env bash
# Removes the testbed for TAG (deleting the namespaces removes the veth pair with them).
tag=${1:?usage: testbed-down.sh TAG}
ip netns del "quillo-client-$tag" 2>/dev/null || true
ip netns del "quillo-peer-$tag" 2>/dev/null || true
exit 0
