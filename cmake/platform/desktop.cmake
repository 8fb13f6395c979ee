# The desktop: Linux and the other systems whose SDL 1.2 and SDL_image come
# with the system, found through pkg-config. The game is installed as a
# player's system expects it (cmake/install.cmake); the tests run here, in
# real windows, and drive the other platforms' builds from here too.

# SDL: the system's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
pkg_check_modules(SDL_IMAGE REQUIRED IMPORTED_TARGET SDL_image)
add_library(kelvora_sdl INTERFACE)
target_link_libraries(kelvora_sdl INTERFACE PkgConfig::SDL_IMAGE PkgConfig::SDL)
# The window's icon, built in.
set(KELVORA_WINDOW_ICON ${PROJECT_SOURCE_DIR}/src/platform/window_icon.cpp)
# The look at every picture before it is decoded: a player may put any file
# in the game's place.
set(KELVORA_PICTURE_CHECK ${KELVORA_PICTURE_CHECK_SOURCES})

set(KELVORA_UNIT_TESTS ON)
macro(kelvora_find_gtest)
  find_package(GTest REQUIRED)
endmacro()

# The other SDL 1.2 that the same binaries run on, switched to through
# LD_LIBRARY_PATH: Debian's sdl12-compat (SDL 1.2 over SDL2), in its folder
# of this build's multiarch library folder. The unit tests and the
# end-to-end suites run on both: once as they are, once more as
# NAME@sdl12-compat. Asked for (ON), or installed where the build's
# programs run (AUTO), it must be found: a build that ran its tests on one
# SDL where two were meant would pass with half of them untested. A
# cross-build's programs (Linux on ARM, under qemu) cannot load the build
# machine's, and ask for none.
set(KELVORA_SDL12_COMPAT AUTO CACHE STRING
    "Run the tests once more on Debian's sdl12-compat: ON, OFF, or AUTO (where it is installed)")
set_property(CACHE KELVORA_SDL12_COMPAT PROPERTY STRINGS AUTO ON OFF)
set(KELVORA_RUNTIMES)
set(compat_package libsdl1.2-compat)
if(NOT KELVORA_TESTS)
  # Nothing runs on it.
elseif(KELVORA_SDL12_COMPAT STREQUAL "AUTO" AND NOT CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-query -W "--showformat=\${db:Status-Status}" ${compat_package}
                  OUTPUT_VARIABLE compat_status ERROR_QUIET)
  if(compat_status MATCHES "^installed")
    set(compat_wanted ON)
  endif()
elseif(NOT KELVORA_SDL12_COMPAT STREQUAL "AUTO" AND KELVORA_SDL12_COMPAT)
  set(compat_wanted ON)
endif()
if(compat_wanted)
  execute_process(COMMAND dpkg -L ${compat_package} OUTPUT_VARIABLE compat_files ERROR_QUIET)
  string(REGEX MATCH "[^\n]*/${CMAKE_LIBRARY_ARCHITECTURE}/([^\n]*/)?libSDL-1\\.2\\.so\\.0"
         compat "${compat_files}")
  if(NOT compat OR NOT EXISTS "${compat}")
    message(FATAL_ERROR
      "sdl12-compat's libSDL-1.2.so.0 for ${CMAKE_LIBRARY_ARCHITECTURE} is not among the files "
      "of ${compat_package}, and the tests would run on one SDL only: install it "
      "(scripts/deps.sh test does), or configure with -DKELVORA_SDL12_COMPAT=OFF")
  endif()
  get_filename_component(compat ${compat} DIRECTORY)
  set(KELVORA_RUNTIMES "sdl12-compat=${compat}")
  message(STATUS "The tests run once more on sdl12-compat, from ${compat}")
endif()

# The program: runnable from the build folder, whose assets/ holds the
# pictures, and installed with its launcher, manual page and desktop files.
function(kelvora_program target)
  foreach(picture ${KELVORA_PICTURES})
    configure_file(${PROJECT_SOURCE_DIR}/assets/${picture} ${CMAKE_BINARY_DIR}/assets/${picture}
                   COPYONLY)
  endforeach()
  include(${PROJECT_SOURCE_DIR}/cmake/install.cmake)
endfunction()

function(kelvora_console_program target)
endfunction()

function(kelvora_probe_program target fixture)
endfunction()

# The tests that play the game in real windows and compare the other
# platforms' builds with this one, the benchmarks, and the tools only they
# use: the draw-logging shim and the replay of what it logged; with
# KELVORA_UNIT_TESTS_ONLY, its unit tests of picture files alone.
function(kelvora_platform_tests)
  # The video layer given, for a picture, what only a POSIX system makes on
  # request: a FIFO, a device, links.
  kelvora_find_gtest()
  kelvora_unit_test_program(picture_file_tests
                            ${PROJECT_SOURCE_DIR}/tests/unit/picture_file_test.cpp)
  if(KELVORA_UNIT_TESTS_ONLY)
    return()
  endif()
  add_executable(kelvora_replay ${PROJECT_SOURCE_DIR}/tests/tools/replay.cpp)
  target_link_libraries(kelvora_replay PRIVATE kelvora_test_support)
  set_target_properties(kelvora_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tests/tools)
  add_library(kelvora_test_shim SHARED ${PROJECT_SOURCE_DIR}/tests/shim/test_shim.c)
  target_link_libraries(kelvora_test_shim PRIVATE PkgConfig::SDL ${CMAKE_DL_LIBS})
  # The suites and benchmarks run in the build whose programs run on this
  # machine. A cross-build of the desktop (Linux on ARM, under qemu) runs
  # its unit tests through its emulator, and builds the shim and tools that
  # the native build's suites (tests/arm/) play its game with.
  if(NOT CMAKE_CROSSCOMPILING)
    # The look as the web build runs it over the pictures it packs, built
    # from the same sources, for the suites' tests of that step.
    add_executable(look_at_pictures
                   ${PROJECT_SOURCE_DIR}/src/platform/picture_check/look_at_pictures.cpp
                   ${KELVORA_PICTURE_CHECK_SOURCES})
    target_include_directories(look_at_pictures PRIVATE ${PROJECT_SOURCE_DIR}/src)
    set_target_properties(look_at_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                          ${CMAKE_BINARY_DIR}/tests/tools)
    include(${PROJECT_SOURCE_DIR}/tests/suites.cmake)
    add_subdirectory(${PROJECT_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
  endif()
endfunction()
