#!/usr/bin/env bash
# Creates the testbed for TAG: a client namespace quillo-client-TAG and a peer namespace
# quillo-peer-TAG joined by a veth pair (client 10.213.8.1, peer 10.213.8.2). The client
# reaches 10.213.7.0/24 through the peer, where these addresses answer ICMP echo:
#   10.213.7.5 .17 .100 .201 .254
# 10.213.7.250 is answered by "host unreachable" from the peer; every other address of
# the /24 is silent.
# For the wide sweeps: 10.214.0.0/16 is routed through the peer, which answers 300
# addresses spread over it (10.214.0.0 plus 211k+7 for k = 0..299) and drops the rest;
# 10.215.0.0/20 is on the link itself (client 10.215.0.1, peer 10.215.0.2), where the peer
# also answers 10.215.1.9 .3.77 .7.200 .12.34 .15.254 and nobody else resolves.
# Nothing is added to the namespace this script runs in. Needs root.
set -euo pipefail
tag=${1:?usage: testbed-up.sh TAG}
client=quillo-client-$tag
peer=quillo-peer-$tag
here=$(cd "$(dirname "$0")" && pwd)

# Testbeds of runs that died without tearing down (tags p<pid> whose process is gone).
for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^quillo-(client|peer)-p[0-9]+$' || true); do
  pid=${ns##*-p}
  kill -0 "$pid" 2>/dev/null || ip netns del "$ns" 2>/dev/null || true
done

"$here/testbed-down.sh" "$tag"
trap '"$here/testbed-down.sh" "$tag"' ERR

ip netns add "$client"
ip netns add "$peer"
ip -n "$client" link set lo up
ip -n "$peer" link set lo up
ip -n "$client" link add qtb0 type veth peer name qtb1 netns "$peer"
ip -n "$client" addr add 10.213.8.1/24 dev qtb0
ip -n "$peer" addr add 10.213.8.2/24 dev qtb1
ip -n "$client" link set qtb0 up
ip -n "$peer" link set qtb1 up

# Fixed neighbours: a burst of 256 requests never waits for, or overflows, an ARP lookup.
mac0=$(ip -n "$client" -br link show qtb0 | awk '{print $3}')
mac1=$(ip -n "$peer" -br link show qtb1 | awk '{print $3}')
ip -n "$client" neigh replace 10.213.8.2 lladdr "$mac1" dev qtb0 nud permanent
ip -n "$peer" neigh replace 10.213.8.1 lladdr "$mac0" dev qtb1 nud permanent
ip -n "$client" route add 10.213.7.0/24 via 10.213.8.2 dev qtb0

# The peer forwards nothing anywhere: the /24 is a blackhole (silent), one address an
# "unreachable" route (it answers with ICMP host unreachable), the hosts local addresses.
ip netns exec "$peer" sysctl -qw net.ipv4.ip_forward=1 net.ipv4.icmp_echo_ignore_all=0 \
  net.ipv4.icmp_ratelimit=0
ip -n "$peer" route add blackhole 10.213.7.0/24
ip -n "$peer" route add unreachable 10.213.7.250/32
for host in 5 17 100 201 254; do
  ip -n "$peer" addr add "10.213.7.$host/32" dev lo
done

# The routed /16: a blackhole for all but the answering addresses (local on the peer).
ip -n "$client" route add 10.214.0.0/16 via 10.213.8.2 dev qtb0
ip -n "$peer" route add blackhole 10.214.0.0/16
for ((k = 0; k < 300; k++)); do
  n=$((k * 211 + 7))
  echo "address add 10.214.$((n >> 8)).$((n & 255))/32 dev lo"
done | ip -n "$peer" -batch -

# The on-link /20: the peer answers neighbour requests for its own addresses only.
ip -n "$client" addr add 10.215.0.1/20 dev qtb0
ip -n "$peer" addr add 10.215.0.2/20 dev qtb1
for host in 1.9 3.77 7.200 12.34 15.254; do
  ip -n "$peer" addr add "10.215.$host/32" dev lo
done
