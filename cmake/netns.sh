#!/bin/sh
# Usage: netns.sh <command...>
# Runs the command in a network namespace of its own, where multicast stays on the loopback device.
export PELLIX_TEST_NETNS=1 PATH="$PATH:/usr/sbin:/sbin"
exec unshare -rn sh -ec '
  ip link set lo up multicast on
  ip route add 224.0.0.0/4 dev lo src 127.0.0.1
  exec "$@"' netns "$@"
