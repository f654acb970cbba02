#!/usr/bin/env bash
# Start-up figures: runs the smoke build N times (default 8) under Xvfb, each
# with fresh storage, and prints the median of each phase in ms since process
# start, plus the RSS of the three processes at search-ready. Measures only.
# Usage: host/tests/startup_runs.sh build/host/tests/veltori-smoke [N]
set -uo pipefail
smoke=$1 runs=${2:-8}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for _ in $(seq 1 "$runs"); do
  home=$(mktemp -d)
  HOME=$home XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache NO_AT_BRIDGE=1 \
    timeout 170 xvfb-run -a -s "-screen 0 1600x1200x24" "$smoke" 2>/dev/null |
    grep -E '^navigation|^search ready' | tr '\n' ' ' >>"$out"
  echo " load $(cut -d' ' -f1 /proc/loadavg)" >>"$out"
  rm -rf "$home"
done
cat "$out"
median() { sort -n | awk '{a[NR]=$1} END {if (NR) print (NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2); else print "-"}'; }
field() { sed -n "s/.*$1 \([0-9.]*\).*/\1/p" "$out"; }
echo "medians over $runs runs (ms since process start):"
for name in navigation veltori:loading veltori:indexed veltori:committed veltori:frame 'native load ended'; do
  printf '  %-18s %s\n' "$name" "$(field "$name" | median)"
done
printf '  %-18s %s MB\n' 'RSS at search-ready' "$(sed -n 's/.* \([0-9.]*\) MB RSS together.*/\1/p' "$out" | median)"
printf '  %-18s %s\n' 'load average' "$(sed -n 's/.* load \([0-9.]*\)$/\1/p' "$out" | median)"
