#!/usr/bin/env bash
# Sets up what is missing, builds, and flies the default scenario in the offline host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/offline_host" "$@"
