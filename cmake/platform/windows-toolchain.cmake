# Cross-building for Windows x86_64 with Debian's MinGW-w64. KELVORA_WIN_DEPS
# is the prefix where scripts/windows.sh builds SDL, libpng and libjpeg-turbo.
# The prefix is kept in the build's cache, so that a later cmake --build,
# which may run CMake again, needs it in no environment.
if(NOT "$ENV{KELVORA_WIN_DEPS}" STREQUAL "")
  set(KELVORA_WIN_DEPS "$ENV{KELVORA_WIN_DEPS}" CACHE PATH "The Windows dependencies' prefix"
      FORCE)
elseif(KELVORA_WIN_DEPS)
  set(ENV{KELVORA_WIN_DEPS} "${KELVORA_WIN_DEPS}")
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triplet x86_64-w64-mingw32)
# The game uses Win32 threads (none of its own, and no extra DLL); the unit
# tests' GoogleTest wants std::mutex, which only the POSIX-threads compilers
# have: KELVORA_MINGW_THREADS=posix picks those.
# Kept in the cache as the prefix is.
if(NOT "$ENV{KELVORA_MINGW_THREADS}" STREQUAL "")
  set(KELVORA_MINGW_THREADS "$ENV{KELVORA_MINGW_THREADS}" CACHE STRING "win32 or posix" FORCE)
endif()
if("${KELVORA_MINGW_THREADS}" STREQUAL "posix")
  set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
  set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
else()
  set(CMAKE_C_COMPILER ${triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)
endif()
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} $ENV{KELVORA_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib is Debian's MinGW build, linked in like libpng and libjpeg.
set(ZLIB_LIBRARY /usr/${triplet}/lib/libz.a CACHE FILEPATH "zlib for Windows")
set(ZLIB_INCLUDE_DIR /usr/${triplet}/include CACHE PATH "zlib's headers for Windows")
# pkg-config sees the Windows prefix only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} $ENV{KELVORA_WIN_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The build's own programs (unit tests, tools) run under Wine, in a prefix
# of the build's own, with SDL.dll found in the prefix of the libraries.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
    --prefix ${CMAKE_BINARY_DIR}/wine --path $ENV{KELVORA_WIN_DEPS}/bin)
