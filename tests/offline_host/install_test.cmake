# cmake -DBUILD_DIR=... -DWORK_DIR=... -P install_test.cmake
# Installs the build into a fresh prefix, moves the installed tree elsewhere, and flies a
# built-in scenario from an unrelated folder: the program must find its plug-in, the
# stand-in host and its scenarios relative to itself, never in the build tree.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/elsewhere)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
file(RENAME ${WORK_DIR}/prefix ${WORK_DIR}/moved)
foreach(f bin/offline_host lib/Kestrum.so lib/CockpitBase.so lib/WorldGeneral.so
    share/kestrum/scenarios/takeoff.scn share/kestrum/kestrum.aircraft share/kestrum/plot.py)
  if(NOT EXISTS ${WORK_DIR}/moved/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${WORK_DIR}/moved/bin/offline_host glide --no-plots
    --quiet --out here
  WORKING_DIRECTORY ${WORK_DIR}/elsewhere
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the moved program failed: ${rc}")
endif()
if(NOT out MATCHES "with ${WORK_DIR}/moved/bin/../lib/Kestrum.so")
  message(FATAL_ERROR "the moved program did not fly its own plug-in")
endif()
if(NOT out MATCHES "Flying ${WORK_DIR}/moved/bin/../share/kestrum/scenarios/glide.scn")
  message(FATAL_ERROR "the moved program did not fly its own scenario")
endif()
if(NOT EXISTS ${WORK_DIR}/elsewhere/here/glide.csv)
  message(FATAL_ERROR "no time series in the folder it ran from")
endif()
# The stand-in host too comes from the moved tree.
execute_process(COMMAND ldd ${WORK_DIR}/moved/bin/offline_host OUTPUT_VARIABLE libs)
if(NOT libs MATCHES "CockpitBase.so => ${WORK_DIR}/moved/bin/../lib/CockpitBase.so")
  message(FATAL_ERROR "the stand-in host is not the moved tree's:\n${libs}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
