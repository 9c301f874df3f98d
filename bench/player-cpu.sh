#!/usr/bin/env bash
# Plays the program's own module for ten seconds with `miravel-xm play` and
# reports the share of one processor core that the whole process used (every
# thread: the caller's, the mixing thread and SDL's device thread), from the
# per-thread run times in /proc, and each thread's share with the number of
# times it woke. Background music should cost under 0.3% of one core: the
# device takes 4,096 frames at a time, so SDL's device thread and the mixing
# thread (which mixes four blocks to replace the ones taken, then sleeps until
# the next take) each wake about 12 times a second: 0.14-0.24% in all on a
# 2-core VM with the dummy driver and other builds running, where a wake-up
# of both threads for each 1,024-frame block cost 0.34-0.68%.
#
#   bench/player-cpu.sh [SECONDS] [MIRAVEL_XM]
#
# MIRAVEL_XM is the program to measure (build/bin/miravel-xm by default), so
# that two builds can be measured in turn on the same machine.
#
# SDL picks the sound device; without a sound card set SDL_AUDIODRIVER=dummy
# (the default here when nothing else is set), which consumes the ring in real
# time just as a device does. The figures include whatever the machine's other
# work costs the process (a busy machine makes every wake-up dearer).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
program="${2:-build/bin/miravel-xm}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
if [ ! -x "$program" ]; then
  [ $# -ge 2 ] && { echo "no such program: $program" >&2; exit 1; }
  ./scripts/build
fi

"$program" play src/resources/miravel-theme.xm </dev/null &
pid=$!
trap 'kill -INT $pid 2>/dev/null || true' EXIT

# Run time in nanoseconds and wake-ups (first and third fields of schedstat)
# of every live thread, by thread.
snapshot() {
  for task in /proc/"$pid"/task/*; do
    printf '%s %s %s\n' "${task##*/}" "$(tr ' ' '_' <"$task/comm")" "$(awk '{print $1, $3}' "$task/schedstat")"
  done
}

# Let the start (load and pre-fill) pass before measuring.
sleep 1
[ -d "/proc/$pid" ] || { echo "miravel-xm stopped early" >&2; exit 1; }
before=$(snapshot)
start_ns=$(date +%s%N)
sleep "$seconds"
[ -d "/proc/$pid" ] || { echo "miravel-xm stopped early" >&2; exit 1; }
after=$(snapshot)
end_ns=$(date +%s%N)
kill -INT "$pid"
wait "$pid" || true
trap - EXIT

awk -v wall_ns=$((end_ns - start_ns)) '
  NR == FNR { ns[$1] = $3; wakes[$1] = $4; next }
  {
    used = $3 - ns[$1]; woke = $4 - wakes[$1]
    total += used; threads += 1
    lines[threads] = sprintf("  %-16s %.3f%% of one core, %.1f wake-ups a second", $2, 100 * used / wall_ns,
                             woke * 1e9 / wall_ns)
  }
  END {
    printf "played %.1f s with %d threads, cpu %.1f ms: %.3f%% of one core\n", wall_ns / 1e9, threads, total / 1e6,
           100 * total / wall_ns
    for (i = 1; i <= threads; i++) print lines[i]
  }' <(echo "$before") <(echo "$after")
