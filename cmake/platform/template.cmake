# What a platform's part provides, as a part to copy for a new platform; the
# desktop's, the web's and Windows' parts beside it are worked examples.
# cmake/platform.cmake includes a part before the game's targets exist, so
# what it sets with add_compile_options and add_link_options applies to all
# of them.

# SDL 1.2 and IMG_Load, as the interface target that the game's library
# links.
add_library(kelvora_sdl INTERFACE)

# The source of the window's icon in the game's library: the game's own
# (src/platform/window_icon.cpp), or a platform's that keeps what its
# system shows.
set(KELVORA_WINDOW_ICON ${PROJECT_SOURCE_DIR}/src/platform/window_icon.cpp)

# Whether the game looks at every picture before it decodes it
# (src/platform/picture_check/): its sources where a player's pictures are
# files the game opens, or a stand-in that lets every picture through where
# the build looks at the pictures it packs, as the web's does.
set(KELVORA_PICTURE_CHECK ${KELVORA_PICTURE_CHECK_SOURCES})

# Whether the unit tests (tests/unit/, one list for every platform) build
# and run here; ctest runs them through CMAKE_CROSSCOMPILING_EMULATOR where
# the build is a cross-build.
set(KELVORA_UNIT_TESTS OFF)

# Other SDLs that the same binaries run on, each NAME=FOLDER for
# LD_LIBRARY_PATH: the unit tests and end-to-end suites run once more on
# each, as TEST@NAME. Most platforms have none.
set(KELVORA_RUNTIMES)

# GoogleTest, as the targets GTest::gtest and GTest::gtest_main, where the
# unit tests build.
macro(kelvora_find_gtest)
endmacro()

# The game program: its form (a window's program, a page), the files it
# needs beside it to run from the build folder, its install rules or
# packaging.
function(kelvora_program target)
endfunction()

# A tool or test program that prints and ends, as the tests run it.
function(kelvora_console_program target)
endfunction()

# The sprite probe (tests/tools/): a program that draws one fixture picture
# the way the game draws its pictures, for a test to read back.
function(kelvora_probe_program target fixture)
endfunction()

# The tests that only this platform runs, registered from tests/.
function(kelvora_platform_tests)
endfunction()
