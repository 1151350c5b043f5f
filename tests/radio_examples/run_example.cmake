# Runs one example script with lua5.1 and holds what it prints against the committed output.
# -DLUA=lua5.1 -DSCRIPT=file.lua -DEXPECTED=file.out -DACTUAL=where to keep this run's output
# [-DCPATH=LUA_CPATH for the run; unset: the script finds the modules itself]
# [-DPRELOAD=LD_PRELOAD for the run (the sanitizer runtime for a sanitized build)]
# Addresses differ from run to run and read as ADDRESS; anything on standard error, or a
# non-zero exit, fails the run.

# Set in this process's environment, which the script inherits (a LUA_CPATH holds ';').
unset(ENV{LUA_PATH})
unset(ENV{LUA_INIT})
if(DEFINED CPATH)
  set(ENV{LUA_CPATH} "${CPATH}")
else()
  unset(ENV{LUA_CPATH})
endif()
if(DEFINED PRELOAD AND NOT PRELOAD STREQUAL "")
  set(ENV{LD_PRELOAD} "${PRELOAD}")
endif()
execute_process(COMMAND ${LUA} ${SCRIPT}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "0x[0-9a-f]+" "ADDRESS" out "${out}")
file(WRITE ${ACTUAL} "${out}")
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "${SCRIPT} exited with ${status}:\n${err}")
endif()
file(READ ${EXPECTED} expected)
if(NOT out STREQUAL expected)
  execute_process(COMMAND diff -u ${EXPECTED} ${ACTUAL})
  message(FATAL_ERROR "${SCRIPT} printed other than ${EXPECTED} (diff above)")
endif()
