#!/usr/bin/env bash
# Exit 0 when run inside a testbed client namespace (the marker QUILLO_TESTBED_NS names
# the namespace this shell is in), else explain and exit 1.
name=${QUILLO_TESTBED_NS:-}
if [[ "$name" != quillo-client-* ]]; then
  echo "not inside a testbed client namespace (QUILLO_TESTBED_NS is not set)" >&2
  exit 1
fi
if [ "$(ip netns identify $$ 2>/dev/null)" != "$name" ]; then
  echo "QUILLO_TESTBED_NS says $name, but this process is not in that namespace" >&2
  exit 1
fi
exit 0
