#!/usr/bin/env bash
# Plays the program's own module for ten seconds with `miravel-xm play` and
# reports the share of one processor core that the whole process used (every
# thread: the caller's, the mixing thread and SDL's device thread), from the
# per-thread run times in /proc. Background music should cost well under 1%.
#
#   bench/player-cpu.sh [SECONDS]
#
# SDL picks the sound device; without a sound card set SDL_AUDIODRIVER=dummy
# (the default here when nothing else is set), which consumes the ring in real
# time just as a device does.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
[ -x build/bin/miravel-xm ] || ./scripts/build

build/bin/miravel-xm play src/resources/miravel-theme.xm </dev/null &
pid=$!
trap 'kill -INT $pid 2>/dev/null || true' EXIT

clock_ticks=$(getconf CLK_TCK)
start_ticks=$(awk '{print $22}' "/proc/$pid/stat")
sleep "$seconds"
[ -d "/proc/$pid" ] || { echo "miravel-xm stopped early" >&2; exit 1; }

# Run time of every live thread in nanoseconds (first field of schedstat).
cpu_ns=0
for task in /proc/"$pid"/task/*; do
  cpu_ns=$((cpu_ns + $(awk '{print $1}' "$task/schedstat")))
done
uptime_ticks=$(awk -v hz="$clock_ticks" '{printf "%d", $1 * hz}' /proc/uptime)
threads=$(ls /proc/"$pid"/task | wc -l)
kill -INT "$pid"
wait "$pid" || true
trap - EXIT

# For reference: what a bare thread that only wakes every 5 ms costs on this
# machine, the floor for any player that polls its device that often.
reference=$(python3 -c '
import time
start = time.process_time()
end = time.monotonic() + '"$seconds"'
while time.monotonic() < end:
    time.sleep(0.005)
print(f"{100 * (time.process_time() - start) / '"$seconds"':.3f}")
')

awk -v ns="$cpu_ns" -v up="$uptime_ticks" -v start="$start_ticks" -v hz="$clock_ticks" -v threads="$threads" 'BEGIN {
  wall = (up - start) / hz
  printf "played %.1f s with %d threads, cpu %.1f ms: %.3f%% of one core\n", wall, threads, ns / 1e6, 100 * ns / 1e9 / wall
}'
echo "reference: a bare loop sleeping 5 ms at a time uses ${reference}% of one core here"
