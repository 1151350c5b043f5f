#!/usr/bin/env bash
# The Windows x64 deliverables: cross builds Kestrum.dll and Tolvane.dll (with the stand-in
# host and the driver), checks their export and import tables and the decorated names they
# bind, runs the driver under Wine and compares its output with the Linux build's, runs
# Tolvane.dll under Wine against the stand-in host and a stand-in Lua DLL, and lays out the
# package (build-windows/package).
#   scripts/windows.sh [LINUX_BUILD_DIR]    (default build/; built here if needed)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=${1:-$root/build}
win=${KESTRUM_WINDOWS_BUILD:-$root/build-windows}
tools=(python3 "$root/windows/wintools.py")
objdump=x86_64-w64-mingw32-objdump

"$root/scripts/build.sh" "$win" --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
"$root/scripts/build.sh" "$linux"

status=0
check() { "$@" || status=1; }

check "${tools[@]}" exports --objdump "$objdump" --library Kestrum "$win/bin/Kestrum.dll"
check "${tools[@]}" imports --objdump "$objdump" "$win/bin/Kestrum.dll"
names=(--kestrum-dll "$win/bin/Kestrum.dll" --kestrum-so "$linux/lib/Kestrum.so")
tolvane=$win/lib/Tolvane.dll  # a loadable module, not a linked library: lib/, not bin/
if [[ -f $tolvane ]]; then
  lua_dll=$(sed -n 's/^TOLVANE_LUA_DLL:[A-Z]*=//p' "$win/CMakeCache.txt")
  check "${tools[@]}" exports --objdump "$objdump" --library Tolvane "$tolvane"
  check "${tools[@]}" imports --objdump "$objdump" --lua-dll "$lua_dll" \
    --lua-def "$root/windows/lua51.def" "$tolvane"
  names+=(--tolvane-dll "$tolvane" --tolvane-so "$linux/lib/Tolvane.so")
fi
mkdir -p "$win/names"
check "${tools[@]}" names --cxx "$(command -v g++)" --source "$root/windows/host_members.cpp" \
  --include "$root" --work "$win/names" "${names[@]}"

# One Wine prefix start serves the run; a console program needs no display.
export WINEPREFIX=$win/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || true)
[[ -n $wine ]] || wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=wine
"$linux/bin/fm_driver" > "$win/fm_driver.linux.txt"
if (cd "$win/bin" && "$wine" ./fm_driver.exe) > "$win/fm_driver.wine.txt" 2> "$win/wine.log"
then
  check "${tools[@]}" compare "$win/fm_driver.linux.txt" "$win/fm_driver.wine.txt"
else
  cat "$win/wine.log"
  echo "FAIL: fm_driver.exe under Wine"
  status=1
fi
if [[ -x $win/bin/radio_driver.exe ]]; then
  if (cd "$win/bin" && "$wine" ./radio_driver.exe) > "$win/radio_driver.wine.txt" 2>> "$win/wine.log"
  then
    tail -n 1 "$win/radio_driver.wine.txt"
  else
    cat "$win/radio_driver.wine.txt" "$win/wine.log"
    echo "FAIL: radio_driver.exe under Wine"
    status=1
  fi
fi
wineserver_bin=$(dirname "$(readlink -f "$(command -v "$wine")")")/wineserver
[[ -x $wineserver_bin ]] || wineserver_bin=wineserver
"$wineserver_bin" -k 2>/dev/null || true

rm -rf "$win/package"
cmake --install "$win" --prefix "$win/package" --strip >/dev/null
for dll in "$win"/package/bin/*.dll; do
  echo "package: bin/$(basename "$dll") $(stat -c %s "$dll") bytes, imports" \
    $("$objdump" -p "$dll" | sed -n 's/^\tDLL Name: //p')
done
exit $status
