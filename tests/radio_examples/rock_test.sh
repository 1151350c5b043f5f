#!/usr/bin/env bash
# The rock: `luarocks make` installs Tolvane into a new tree, and a fresh lua5.1 with that
# tree's paths requires it from there and runs the main example with it.
#   rock_test.sh SOURCE_DIR ROCK_DESCRIPTION STANDIN_MODULE WORK_DIR EXPECTED_OUTPUT
#                RUN_EXAMPLE_CMAKE
set -euo pipefail
src=$1 rock=$2 standin=$3 work=$4 expected=$5 run_example=$6

# luarocks compiles beside the sources: build a copy, so the work tree stays clean and two
# runs do not meet.
rm -rf "$work"
mkdir -p "$work/src" "$work/standin"
cp -r "$src/radio_module" "$src/platform" "$work/src"
(cd "$work/src" && luarocks --lua-version 5.1 make "$rock" --tree "$work/tree")
test -f "$work/tree/lib/lua/5.1/Tolvane.so"

# A fresh interpreter with the paths that luarocks gives for the tree. Without a host the
# module still answers: no radio is listed, PTT says so and returns 0.
eval "$(luarocks --lua-version 5.1 path --tree "$work/tree")"
got=$(lua5.1 -e '
  local t = require("Tolvane")
  local names = {}
  for k, v in pairs(t) do names[#names + 1] = k .. ":" .. type(v) end
  table.sort(names)
  print(table.concat(names, " "))
  for line in io.lines("/proc/self/maps") do
    local file = line:match("(%S*Tolvane%.so)$")
    if file then print(file) break end
  end
  print(t.PTT())')
want="EOapp:function PTT:function SetPower:function Setup:function SetupIntercom:function \
SetupRadio:function SetupRadios:function
$work/tree/lib/lua/5.1/Tolvane.so
PTT out of range
0"
if [[ "$got" != "$want" ]]; then
  printf 'the installed module answered\n%s\ninstead of\n%s\n' "$got" "$want" >&2
  exit 1
fi

# The main example with the installed module and the stand-in host alone beside it (not the
# build's Tolvane.so): the same output as with the build's module.
cp "$standin" "$work/standin/"
cmake -DLUA="$(command -v lua5.1)" -DSCRIPT="$src/examples/radios.lua" \
  -DEXPECTED="$expected" -DACTUAL="$work/radios.out" \
  -DCPATH="$work/tree/lib/lua/5.1/?.so;$work/standin/?.so" -P "$run_example"
echo "rock installed in $work/tree and required from there"
