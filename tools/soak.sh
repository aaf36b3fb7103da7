#!/bin/sh
# The day-long soak: 24 simulated hours of the town with the autopilot, seeds 1-3 in parallel,
# every invariant checked each frame. Usage: tools/soak.sh [HOURS] (build/ must be built).
set -u
hours=${1:-24}
dir=$(dirname "$0")/..
bin=$dir/build/tt_soak
[ -x "$bin" ] || { echo "build first: $bin is missing" >&2; exit 2; }
start=$(date +%s)
pids=""
for seed in 1 2 3; do
  "$bin" --seed $seed --hours "$hours" > "$dir/build/soak-$seed.txt" 2>&1 &
  pids="$pids $!"
done
status=0
for pid in $pids; do wait "$pid" || status=1; done
for seed in 1 2 3; do cat "$dir/build/soak-$seed.txt"; done
echo "all three seeds in $(( $(date +%s) - start )) s wall time"
exit $status
