#!/usr/bin/env bash
# The wire between two network namespaces of a test: the caller's own (the
# server's side, 169.254.7.1) and the one of the process PID (a client
# machine, 169.254.7.2), joined by a veth pair. Both namespaces are the
# test's own, so the names inside them clash with nobody's, and the pair
# and the rules go with the namespaces.
#   pg_test_link.sh join PID   loopback up on both sides, the pair made
#   pg_test_link.sh cut PID [replies]
#                              every packet dropped as it arrives, both
#                              ways: neither end hears a word; or only
#                              those that reach the client (the server
#                              hears, the client never learns the outcome)
#   pg_test_link.sh mend PID   the wire carries packets again
set -euo pipefail
action=$1
pid=$2
other() { nsenter --net="/proc/$pid/ns/net" "$@"; }

case $action in
  join)
    ip link set lo up
    ip link add wire0 type veth peer name wire1 netns "/proc/$pid/ns/net"
    ip addr add 169.254.7.1/30 dev wire0
    ip link set wire0 up
    other ip link set lo up
    other ip addr add 169.254.7.2/30 dev wire1
    other ip link set wire1 up
    ;;
  cut)
    # At the ingress of each end: nothing is refused or reset, the packets
    # simply never arrive.
    if [ "${3:-}" != replies ]; then
      nft add table netdev wire_cut
      nft add chain netdev wire_cut drop_all "{ type filter hook ingress device wire0 priority 0; policy drop; }"
    fi
    other nft add table netdev wire_cut
    other nft add chain netdev wire_cut drop_all "{ type filter hook ingress device wire1 priority 0; policy drop; }"
    ;;
  mend)
    nft delete table netdev wire_cut 2>/dev/null || true
    other nft delete table netdev wire_cut
    ;;
  *)
    echo "usage: $0 join|cut|mend PID" >&2
    exit 2
    ;;
esac
