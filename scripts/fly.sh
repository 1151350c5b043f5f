#!/usr/bin/env bash
# Sets up what is missing, builds, and flies the default scenario in the offline host
# (or the scenario and options given: scripts/fly.sh --help). The time series and the
# plots go to out/ unless --out says otherwise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Flying needs no Windows toolchain; the tests install it.
KESTRUM_WINDOWS=${KESTRUM_WINDOWS:-0} "$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root"
exec "$root/build/bin/offline_host" "$@"
