#!/usr/bin/env bash
# Instructions per frame, counted by callgrind (not times: the counts do not depend on the
# machine's load). Each figure is the difference of two runs of different lengths divided
# by the difference in frames, so loading and starting drop out.
#
#   scripts/frame_cost.sh [BUILD_DIR]     (default: build; built if needed)
#
#   plug-in frame:  bin/frame_driver with Kestrum.so against a host whose services do
#                   nothing, less the same with a plug-in whose exports do nothing (the
#                   driver's own cost): the plug-in's own instructions per frame; once
#                   with the same state every frame, once with a state that drifts a
#                   little from frame to frame, as in any real flight.
#   offline host:   bin/offline_frames in cruise and on the ground roll (plug-in, stand-in
#                   host and the host's physics), without the time series; then the time
#                   series' share at the default sample period.
set -euo pipefail
shopt -s inherit_errexit  # a failed run inside $(...) ends the script
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
command -v valgrind >/dev/null || { echo "frame_cost: valgrind is not installed" >&2; exit 2; }
[[ -x $build/bin/frame_driver && -x $build/bin/offline_frames ]] || "$root/scripts/build.sh" "$build"

short=${FRAME_COST_SHORT:-1000}
long=${FRAME_COST_LONG:-3000}

# Total instructions of one run.
count() {
    local log
    log=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$log" ||
        { cat "$log" >&2; rm -f "$log"; exit 1; }
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$log"
    rm -f "$log"
}

# Instructions per frame of a program; the argument @ stands for the number of frames.
per_frame() {
    local a=() b=() x
    for x in "$@"; do a+=("${x/#@/$short}"); b+=("${x/#@/$long}"); done
    local ia ib
    ia=$(count "${a[@]}")
    ib=$(count "${b[@]}")
    echo $(( (ib - ia) / (long - short) ))
}

driver=$build/bin/frame_driver
plugin=$(per_frame "$driver" "$build/lib/Kestrum.so" @)
empty=$(per_frame "$driver" "$build/bench/null_host/null_plugin.so" @)
printf 'plug-in frame (null host):       %6d instructions (driver and plug-in %d, driver alone %d)\n' \
    $((plugin - empty)) "$plugin" "$empty"
plugin_moving=$(per_frame "$driver" "$build/lib/Kestrum.so" @ moving)
empty_moving=$(per_frame "$driver" "$build/bench/null_host/null_plugin.so" @ moving)
printf 'plug-in frame, state moving:     %6d instructions (driver and plug-in %d, driver alone %d)\n' \
    $((plugin_moving - empty_moving)) "$plugin_moving" "$empty_moving"

offline=$build/bin/offline_frames
cruise=$(per_frame "$offline" cruise @)
ground=$(per_frame "$offline" ground @)
cruise_series=$(per_frame "$offline" cruise @ --series)
ground_series=$(per_frame "$offline" ground @ --series)
printf 'offline host frame, cruise:      %6d instructions, time series %d more (%d %%)\n' \
    "$cruise" $((cruise_series - cruise)) $(( 100 * (cruise_series - cruise) / cruise ))
printf 'offline host frame, ground roll: %6d instructions, time series %d more (%d %%)\n' \
    "$ground" $((ground_series - ground)) $(( 100 * (ground_series - ground) / ground ))
