# Windows stand-in host: CockpitBase.dll and WorldGeneral.dll export the host members under
# their MSVC decorated names, as the host's own modules do. MinGW compiles the members with
# Itanium names, so each module's definition file maps one to the other. The pairs come from
# the compilers (windows/host_members.cpp through clang's MSVC target and through g++); the
# definition file is written just before linking, from the symbols the module's objects
# define, so whatever the stand-in grows is exported without a list to keep.
# Included from standin_host/CMakeLists.txt, where the two targets live.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KESTRUM_CLANGXX NAMES clang++ REQUIRED)
find_program(KESTRUM_LLVM_NM NAMES llvm-nm REQUIRED)
find_program(KESTRUM_CXXFILT NAMES ${MINGW_TRIPLE}-c++filt c++filt REQUIRED)

set(windows_dir ${CMAKE_SOURCE_DIR}/windows)
set(host_pairs ${CMAKE_BINARY_DIR}/windows/host_names.tsv)
add_custom_command(OUTPUT ${host_pairs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows
  COMMAND Python3::Interpreter ${windows_dir}/wintools.py pairs
    --clang ${KESTRUM_CLANGXX} --llvm-nm ${KESTRUM_LLVM_NM} --cxx ${CMAKE_CXX_COMPILER}
    --nm ${CMAKE_NM} --cxxfilt ${KESTRUM_CXXFILT} --source ${windows_dir}/host_members.cpp
    --include ${CMAKE_SOURCE_DIR} --work ${CMAKE_BINARY_DIR}/windows -o ${host_pairs}
  DEPENDS ${windows_dir}/host_members.cpp ${CMAKE_SOURCE_DIR}/platform/host_classes.h
    ${windows_dir}/wintools.py
  COMMENT "Pairing the host members' MSVC and Itanium names")
add_custom_target(standin_host_names DEPENDS ${host_pairs})

foreach(t CockpitBase WorldGeneral)
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${t}.def)
  add_dependencies(${t} standin_host_names)
  add_custom_command(TARGET ${t} PRE_LINK
    COMMAND Python3::Interpreter ${windows_dir}/wintools.py def --nm ${CMAKE_NM}
      --pairs ${host_pairs} --library ${t}.dll -o ${def} $<TARGET_OBJECTS:${t}>
    VERBATIM COMMAND_EXPAND_LISTS)
  target_link_options(${t} PRIVATE ${def})
  set_property(TARGET ${t} APPEND PROPERTY LINK_DEPENDS ${host_pairs})
endforeach()
