# Cross-building for Windows x86_64 with Debian's MinGW-w64 (the presets
# "windows" and "windows-tests" name it). Its settings are cache variables,
# which the preset or -D gives and a later cmake --build keeps, and which
# reach the checks CMake compiles on its own:
#   KELVORA_WIN_DEPS       the prefix where scripts/windows.sh builds SDL,
#                          libpng and libjpeg-turbo
#   KELVORA_MINGW_THREADS  win32 (the default) or posix, below
set(KELVORA_WIN_DEPS "" CACHE PATH "The Windows dependencies' prefix")
set(KELVORA_MINGW_THREADS "win32" CACHE STRING "The MinGW-w64 compilers' threads: win32 or posix")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVORA_WIN_DEPS KELVORA_MINGW_THREADS)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
# The game uses Win32 threads (none of its own, and no extra DLL); the unit
# tests' GoogleTest wants std::mutex, which only the POSIX-threads compilers
# have: KELVORA_MINGW_THREADS=posix picks those.
if("${KELVORA_MINGW_THREADS}" STREQUAL "posix")
  set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
else()
  set(CMAKE_C_COMPILER ${triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)
endif()
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${KELVORA_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib is Debian's MinGW build, linked in like libpng and libjpeg.
set(ZLIB_LIBRARY /usr/${triplet}/lib/libz.a CACHE FILEPATH "zlib for Windows")
set(ZLIB_INCLUDE_DIR /usr/${triplet}/include CACHE PATH "zlib's headers for Windows")
# pkg-config sees the Windows prefix only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${KELVORA_WIN_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The build's own programs (unit tests, tools) run under Wine, in a prefix
# of the build's own, with SDL.dll found in the prefix of the libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
    --prefix ${CMAKE_BINARY_DIR}/wine --path ${KELVORA_WIN_DEPS}/bin)
