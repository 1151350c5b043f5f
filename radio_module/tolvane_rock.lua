-- Tolvane as a Lua rock, built from this working tree (version "scm": whatever the sources
-- are now) with the system's C++ compiler against the system's Lua 5.1 headers. luarocks
-- takes a description only under a name that ends in its own suffix, so the build writes
-- this file as build/tolvane-scm-1.rockspec; from the repository's root:
--
--     luarocks --lua-version 5.1 make build/tolvane-scm-1.rockspec --tree DIR
--
-- installs DIR/lib/lua/5.1/Tolvane.so; `luarocks --lua-version 5.1 path --tree DIR` prints
-- the LUA_PATH and LUA_CPATH that let lua5.1 require it. Nothing is downloaded. The sources
-- are read from the current folder and the objects are compiled beside them. The module is
-- the one the CMake build makes as build/lib/Tolvane.so, without its linker script (which
-- leaves luaopen_Tolvane the only exported symbol).
rockspec_format = "3.0"
package = "tolvane"
version = "scm-1"
source = {
  url = "git+file://.",
}
description = {
  summary = "Wires a cockpit's radios, intercom and DC bus for the host's Lua 5.1 scripts",
  detailed = [[
    Seven functions that cockpit scripts call to connect the host's radio, intercom and
    electric-system devices, switch a radio's power and press push-to-talk on a chosen
    radio. The reference for script authors is docs/tolvane.md.
  ]],
}
dependencies = {
  "lua >= 5.1, < 5.2",
}
build = {
  type = "builtin",
  modules = {
    Tolvane = {
      sources = {
        "radio_module/tolvane.cpp",
        "radio_module/radio_wiring.cpp",
        "radio_module/host_radio_api.cpp",
        "platform/host_module.cpp",
      },
      incdirs = { "." },
      libraries = { "stdc++", "dl" },
    },
  },
}
