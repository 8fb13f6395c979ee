# Windows x86_64, cross-built with MinGW-w64 (cmake/platform/windows-toolchain.cmake):
# SDL 1.2 built as a DLL into the prefix that scripts/windows.sh fills, and
# IMG_Load from the Windows side of the video layer, over libpng and
# libjpeg-turbo linked in. The unit tests and tools run under Wine, which
# the toolchain names as the emulator.

# SDL: the cross-built one, and the platform layer's own IMG_Load.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
# ld lays out a program's import table in the order of its import libraries'
# file names (SORT(*) over .idata in its script), so SDL's, named by its
# place in the per-machine cache, would list SDL.dll before or after
# Windows' own DLLs as that place's name sorts against /usr: the same
# sources would give another program. Named relative to the folder the
# program is linked in, it sorts first wherever the cache is.
if(CMAKE_GENERATOR MATCHES "Ninja")
  set(link_folder ${CMAKE_BINARY_DIR})
else()
  set(link_folder $<TARGET_PROPERTY:BINARY_DIR>)
endif()
get_target_property(sdl_libraries PkgConfig::SDL INTERFACE_LINK_LIBRARIES)
list(TRANSFORM sdl_libraries REPLACE "^(/.*\\.dll\\.a)$"
     "-Wl,$<PATH:RELATIVE_PATH,\\1,${link_folder}>")
set_target_properties(PkgConfig::SDL PROPERTIES INTERFACE_LINK_LIBRARIES "${sdl_libraries}")
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
add_library(kelvora_image STATIC ${PROJECT_SOURCE_DIR}/src/platform/windows/image_load.cpp)
# The loader holds to the limits of the look at a picture
# (platform/picture_check.h), which it reads from the layer above its folder.
target_include_directories(kelvora_image PUBLIC ${PROJECT_SOURCE_DIR}/src/platform/windows
                                         PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kelvora_image PUBLIC PkgConfig::SDL PRIVATE PNG::PNG JPEG::JPEG)
add_library(kelvora_sdl INTERFACE)
target_link_libraries(kelvora_sdl INTERFACE kelvora_image PkgConfig::SDL)

# The unit tests' GoogleTest, built from the source that the system ships
# (a cross-build has no GoogleTest of its own), with the POSIX-threads
# compilers that its std::mutex needs (see the toolchain).
set(KELVORA_UNIT_TESTS ON)
macro(kelvora_find_gtest)
  find_path(KELVORA_GTEST_SOURCE NAMES googletest/include/gtest/gtest.h
            PATH_SUFFIXES src/googletest PATHS /usr /usr/local NO_CMAKE_FIND_ROOT_PATH
            DOC "GoogleTest's source, built for the Windows unit tests")
  if(NOT KELVORA_GTEST_SOURCE)
    message(FATAL_ERROR "GoogleTest's source is not found: install googletest, or set "
                        "KELVORA_GTEST_SOURCE")
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KELVORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endmacro()

# The program: a Windows-subsystem kelvora.exe (SDL's start-up module is its
# entry) with the game's icon and version, and the pictures beside it, where
# it opens them by bare name. Between SDL's start-up module and main, the
# platform layer's start.cpp sets the program's own folder as the working
# one and tells a failure in a message box. The C and C++ runtimes are linked in, and
# nothing in it changes from one build of the same sources to the next: no
# time stamp in the PE header, no build paths.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
add_link_options(-static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)
function(kelvora_program target)
  set(KELVORA_ICO ${PROJECT_SOURCE_DIR}/packaging/icons/kelvora.ico)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kelvora.rc.in
                 ${CMAKE_BINARY_DIR}/kelvora.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/kelvora.rc
                                   ${PROJECT_SOURCE_DIR}/src/platform/windows/start.cpp)
  target_link_options(${target} PRIVATE -Wl,--wrap=SDL_main)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  foreach(picture ${KELVORA_PICTURES})
    configure_file(${PROJECT_SOURCE_DIR}/assets/${picture} ${CMAKE_BINARY_DIR}/${picture} COPYONLY)
  endforeach()
  # The packaging (packaging/windows/package.py) lays out the pictures
  # that this names, one a line, from beside the program.
  list(JOIN KELVORA_PICTURES "\n" pictures)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pictures.txt CONTENT "${pictures}\n")
endfunction()

# A console program, run under Wine: the last -mconsole wins over SDL's
# -mwindows, and main stays the program's own (tests/support/console_main.h).
function(kelvora_console_program target)
  target_link_options(${target} PRIVATE -mconsole)
endfunction()

function(kelvora_probe_program target fixture)
  kelvora_console_program(${target})
endfunction()

# Wine plays the game in the desktop build's Windows suite, beside it. The
# suite reads and presses the windows of the game and its installer with a
# probe of its own.
function(kelvora_platform_tests)
  add_executable(kelvora_windows_probe ${PROJECT_SOURCE_DIR}/tests/windows/windows_probe.c)
  target_link_options(kelvora_windows_probe PRIVATE -municode)
  kelvora_console_program(kelvora_windows_probe)
  set_target_properties(kelvora_windows_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                         ${CMAKE_BINARY_DIR})
endfunction()
