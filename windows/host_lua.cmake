# Tolvane.dll links the host's Lua 5.1 DLL through an import library made from
# windows/lua51.def; no Lua binary is needed to build it. The headers are Debian's Lua 5.1
# headers (plain C, the same API on both targets).
set(TOLVANE_LUA_DLL "lua5.1.dll" CACHE STRING
  "File name of the host's Lua 5.1 DLL that Tolvane.dll imports")
set(host_lua_import ${CMAKE_BINARY_DIR}/windows/libhostlua.dll.a)
add_custom_command(OUTPUT ${host_lua_import}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
  COMMAND ${MINGW_DLLTOOL} -m i386:x86-64 --input-def ${CMAKE_SOURCE_DIR}/windows/lua51.def
    --dllname ${TOLVANE_LUA_DLL} --output-lib ${host_lua_import}
  DEPENDS ${CMAKE_SOURCE_DIR}/windows/lua51.def
  COMMENT "Import library for ${TOLVANE_LUA_DLL}")
add_custom_target(host_lua_import DEPENDS ${host_lua_import})
if(NOT DEFINED CACHE{TOLVANE_LUA_LIBRARY})
  set(TOLVANE_LUA_LIBRARY ${host_lua_import} CACHE STRING "Lua 5.1 library Tolvane links")
endif()
