# Cross-compiling for 64-bit Windows with Debian's MinGW-w64. The -posix compilers: the default
# (win32) thread model has no std::thread or std::mutex. Test binaries run through Wine, so that
# ctest runs them on Linux as it would on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOVAREK_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TOVAREK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOVAREK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TOVAREK_MINGW_TRIPLE}-windres)

# Libraries and headers from the MinGW sysroot only; programs (wine, makensis) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TOVAREK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TOVAREK_WINE NAMES wine wine64)
if(TOVAREK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVAREK_WINE})
endif()
