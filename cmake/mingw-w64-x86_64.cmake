# Cross build for Windows x64 with Debian's MinGW-w64 compilers:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The -posix flavour is preferred (std::thread and friends work); -win32 is the fallback.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
foreach(flavour posix win32)
  find_program(MINGW_CXX ${MINGW_TRIPLE}-g++-${flavour})
  if(MINGW_CXX)
    find_program(MINGW_CC ${MINGW_TRIPLE}-gcc-${flavour} REQUIRED)
    break()
  endif()
endforeach()
if(NOT MINGW_CXX)
  message(FATAL_ERROR "no ${MINGW_TRIPLE}-g++-posix or -win32 found (package g++-mingw-w64-x86-64)")
endif()
set(CMAKE_C_COMPILER ${MINGW_CC})
set(CMAKE_CXX_COMPILER ${MINGW_CXX})
find_program(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
find_program(MINGW_DLLTOOL ${MINGW_TRIPLE}-dlltool REQUIRED)
find_program(MINGW_OBJDUMP ${MINGW_TRIPLE}-objdump REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host process ships no MinGW runtime: the GCC and C++ runtimes (and winpthread for
# the posix flavour) go into every module we build.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
