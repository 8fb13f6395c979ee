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
# (platform/picture_check/picture_check.h), which it reads from the layer
# above its folder.
target_include_directories(kelvora_image PUBLIC ${PROJECT_SOURCE_DIR}/src/platform/windows
                                         PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(kelvora_image PUBLIC PkgConfig::SDL PRIVATE PNG::PNG JPEG::JPEG)
add_library(kelvora_sdl INTERFACE)
target_link_libraries(kelvora_sdl INTERFACE kelvora_image PkgConfig::SDL)
# The window keeps the program's own icon (src/platform/windows/window_icon.cpp).
set(KELVORA_WINDOW_ICON ${PROJECT_SOURCE_DIR}/src/platform/windows/window_icon.cpp)
# The look at every picture before it is decoded, as on the desktop.
set(KELVORA_PICTURE_CHECK ${KELVORA_PICTURE_CHECK_SOURCES})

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
# entry) with the game's icon, version and manifest, and the pictures beside it, where
# it opens them by bare name. Between SDL's start-up module and main, the
# platform layer's start.cpp sets the program's own folder as the working
# one and tells a failure in a message box. The C and C++ runtimes are linked in, and
# nothing in it changes from one build of the same sources to the next: no
# time stamp in the PE header, no build paths.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
add_link_options(-static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)
function(kelvora_program target)
  kelvora_windows_start(${target})
  foreach(picture ${KELVORA_PICTURES})
    configure_file(${PROJECT_SOURCE_DIR}/assets/${picture} ${CMAKE_BINARY_DIR}/${picture} COPYONLY)
  endforeach()
  # The packaging (packaging/windows/package.py) lays out the pictures
  # that this names, one a line, from beside the program.
  list(JOIN KELVORA_PICTURES "\n" pictures)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pictures.txt CONTENT "${pictures}\n")
  kelvora_release(${target})
endfunction()

# What players are handed, made by the build of the game as it ships
# whenever anything in it changes: the staged folder Kelvora/, its zip and
# its installer, written to KELVORA_WIN_PACKAGE_DIR (scripts/windows.sh
# names build-win/), with the licences and names taken from the
# dependencies' sources in KELVORA_WIN_SOURCES.
set(KELVORA_WIN_PACKAGE_DIR "" CACHE PATH "Where the zip and the installer are written")
set(KELVORA_WIN_SOURCES "" CACHE PATH "The sources of the Windows dependencies")
function(kelvora_release target)
  if(NOT KELVORA_WIN_PACKAGE_DIR)
    return()
  endif()
  set(out ${KELVORA_WIN_PACKAGE_DIR})
  file(GLOB sdl_dsc ${KELVORA_WIN_SOURCES}/libsdl1.2_*.dsc)
  if(NOT sdl_dsc)
    message(FATAL_ERROR "no SDL source in ${KELVORA_WIN_SOURCES}: set KELVORA_WIN_SOURCES")
  endif()
  get_filename_component(sdl_source ${sdl_dsc} NAME_WLE)
  string(REPLACE "_" " " sdl_source ${sdl_source})
  set(windows ${PROJECT_SOURCE_DIR}/packaging/windows)
  set(zip ${out}/kelvora-${PROJECT_VERSION}-windows-x86_64.zip)
  set(setup ${out}/kelvora-${PROJECT_VERSION}-windows-x86_64-setup.exe)
  file(GLOB licences ${KELVORA_WIN_SOURCES}/*/COPYING ${KELVORA_WIN_SOURCES}/*/LICENSE*
       ${KELVORA_WIN_SOURCES}/*/README.ijg)
  list(TRANSFORM KELVORA_PICTURES PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE pictures)
  add_custom_command(OUTPUT ${zip} ${out}/kelvora-files.nsh
    COMMAND /usr/bin/python3 ${windows}/package.py --build ${CMAKE_BINARY_DIR}
            --sources ${KELVORA_WIN_SOURCES} --deps ${KELVORA_WIN_DEPS} --out ${out}
            --version ${PROJECT_VERSION} --sdl-source ${sdl_source}
    DEPENDS ${target} ${windows}/package.py ${windows}/README.txt.in ${PROJECT_SOURCE_DIR}/LICENSE
            ${CMAKE_BINARY_DIR}/pictures.txt ${pictures} ${KELVORA_WIN_DEPS}/bin/SDL.dll
            ${licences}
    COMMENT "Laying out Kelvora/ and packing ${zip}" VERBATIM)
  add_custom_command(OUTPUT ${setup}
    COMMAND makensis -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${out}/Kelvora
            -DFILES=${out}/kelvora-files.nsh -DOUT=${setup}
            -DICON=${PROJECT_SOURCE_DIR}/packaging/icons/kelvora.ico ${windows}/kelvora.nsi
    DEPENDS ${zip} ${out}/kelvora-files.nsh ${windows}/kelvora.nsi
            ${PROJECT_SOURCE_DIR}/packaging/icons/kelvora.ico
    COMMENT "Making ${setup}" VERBATIM)
  add_custom_target(kelvora_release ALL DEPENDS ${zip} ${setup})
endfunction()

# A Windows-subsystem program with the game's resources and its start
# around its main.
function(kelvora_windows_start target)
  set(KELVORA_ICO ${PROJECT_SOURCE_DIR}/packaging/icons/kelvora.ico)
  set(KELVORA_MANIFEST ${CMAKE_BINARY_DIR}/kelvora.manifest)
  set(KELVORA_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kelvora.manifest.in ${KELVORA_MANIFEST}
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/kelvora.rc.in
                 ${CMAKE_BINARY_DIR}/kelvora.rc @ONLY)
  # windres reads the manifest and the icon, which CMake does not see.
  set_property(SOURCE ${CMAKE_BINARY_DIR}/kelvora.rc APPEND PROPERTY OBJECT_DEPENDS
               ${KELVORA_MANIFEST} ${KELVORA_ICO})
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/kelvora.rc
                                   ${PROJECT_SOURCE_DIR}/src/platform/windows/start.cpp)
  # The failures' lines, made from the game's table of exit statuses.
  target_include_directories(${target} PRIVATE ${KELVORA_GENERATED})
  target_link_options(${target} PRIVATE -Wl,--wrap=SDL_main)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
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
  # The test shim's stand-in for SDL.dll (tests/shim/windows_shim.c), which
  # a test puts beside the game with SDL's own renamed: all of SDL's own
  # exports, forwarded to it, but the calls the shim logs.
  set(sdl_dll ${KELVORA_WIN_DEPS}/bin/SDL.dll)
  set(exports ${CMAKE_BINARY_DIR}/shim/sdl.def)
  add_custom_command(OUTPUT ${exports}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/shim
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/shim/sdl_exports.py ${CMAKE_OBJDUMP}
            ${sdl_dll} ${exports}
    DEPENDS ${sdl_dll} ${PROJECT_SOURCE_DIR}/tests/shim/sdl_exports.py VERBATIM)
  add_library(kelvora_test_shim SHARED ${PROJECT_SOURCE_DIR}/tests/shim/windows_shim.c ${exports})
  target_include_directories(kelvora_test_shim PRIVATE ${SDL_INCLUDE_DIRS})
  target_link_options(kelvora_test_shim PRIVATE -static)
  set_target_properties(kelvora_test_shim PROPERTIES OUTPUT_NAME SDL PREFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/shim)
  # The program's start, with a main that ends with the status it is told.
  add_executable(kelvora_status_stand_in ${PROJECT_SOURCE_DIR}/tests/windows/status_stand_in.cpp)
  target_link_libraries(kelvora_status_stand_in PRIVATE kelvora_sdl)
  kelvora_windows_start(kelvora_status_stand_in)
  set_target_properties(kelvora_status_stand_in PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                           ${CMAKE_BINARY_DIR})
endfunction()
