# shellcheck shell=bash
# Sourced by the scripts that start a test daemon: no daemon started there
# keeps a descriptor of its caller, so a lock held around a test run can
# never outlive the run in a server or pooler left over.
for fd in /proc/$$/fd/*; do
  fd=${fd##*/}
  if [ "$fd" -gt 2 ] && [ "$fd" -ne 255 ]; then eval "exec $fd>&-" 2>/dev/null || true; fi
done
