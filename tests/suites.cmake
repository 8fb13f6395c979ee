# The desktop build's own test suites: the layers of the source, and the
# Python suites that play this build in real windows and hold the other
# platforms' builds against it.

# Every include points down the ladder of layers under src/.
find_program(KELVORA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME layers COMMAND ${KELVORA_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/layers_test.py
                             ${PROJECT_SOURCE_DIR}/src)
set_tests_properties(layers PROPERTIES LABELS unit TIMEOUT 60)

# The Python suites: every *_test.py file in a folder is one test, named
# folder.file, with the shared kit importable, and bounded by its TIMEOUT. A
# new file is found at the next build; one that does not import, holds no
# test or skips one fails: a suite that cannot run what it holds is no pass;
# so does one that leaves a file or socket open, or a thread's traceback,
# which a green run's output never holds.
function(kelvora_python_suites folder label timeout)
  set(here ${PROJECT_SOURCE_DIR}/tests)
  file(GLOB suites CONFIGURE_DEPENDS ${here}/${folder}/*_test.py)
  foreach(suite ${suites})
    get_filename_component(module ${suite} NAME_WE)
    string(REGEX REPLACE "_test$" "" name ${module})
    add_test(NAME ${folder}.${name} COMMAND ${KELVORA_PYTHON} -m unittest -v ${module}
             WORKING_DIRECTORY ${here}/${folder})
    set_tests_properties(${folder}.${name} PROPERTIES LABELS ${label} TIMEOUT ${timeout}
                         FAIL_REGULAR_EXPRESSION "Ran 0 tests;skipped=;ResourceWarning;Exception in thread"
                         ENVIRONMENT "PYTHONPATH=${here};${ARGN}")
  endforeach()
endfunction()

# End-to-end: the built game in a real X window, played through xdotool.
kelvora_python_suites(e2e e2e 900
  KELVORA_GAME=$<TARGET_FILE:kelvora> KELVORA_SHIM=$<TARGET_FILE:kelvora_test_shim>
  KELVORA_REPLAY=$<TARGET_FILE:kelvora_replay> KELVORA_SOURCE=${PROJECT_SOURCE_DIR}
  KELVORA_BUILD=${CMAKE_BINARY_DIR} KELVORA_VERSION=${PROJECT_VERSION}
  KELVORA_FLOOR=$<TARGET_FILE:minimal_sdl>)

# The Debian package: built, checked with lintian, installed, played, purged.
kelvora_python_suites(package package 1800
  KELVORA_VERSION=${PROJECT_VERSION} KELVORA_SOURCE=${PROJECT_SOURCE_DIR}
  KELVORA_GAME=$<TARGET_FILE:kelvora>)

# The web version in three browser engines, and its physics under node
# against this build's. The test script builds it first, as scripts/web.sh
# does, and names its folder here.
set(KELVORA_WEB_BUILD_DIR "" CACHE PATH "The web build that the web tests test")
if(KELVORA_WEB_BUILD_DIR)
  kelvora_python_suites(web web 900
    KELVORA_WEB_BUILD=${KELVORA_WEB_BUILD_DIR} KELVORA_PATHS=$<TARGET_FILE:kelvora_paths>
    KELVORA_SPRITE_PROBE=$<TARGET_FILE:kelvora_sprite_probe>
    KELVORA_GAME=$<TARGET_FILE:kelvora> KELVORA_SOURCE=${PROJECT_SOURCE_DIR})
endif()

# The Windows build under Wine. The test script builds it first, as
# scripts/windows.sh does, and names its folder here.
set(KELVORA_WINDOWS_BUILD_DIR "" CACHE PATH "The Windows build that the Windows tests test")
if(KELVORA_WINDOWS_BUILD_DIR)
  kelvora_python_suites(windows windows 1800
    KELVORA_WINDOWS_BUILD=${KELVORA_WINDOWS_BUILD_DIR} KELVORA_PATHS=$<TARGET_FILE:kelvora_paths>
    KELVORA_SPRITE_PROBE=$<TARGET_FILE:kelvora_sprite_probe> KELVORA_GAME=$<TARGET_FILE:kelvora>
    KELVORA_SOURCE=${PROJECT_SOURCE_DIR} KELVORA_VERSION=${PROJECT_VERSION}
    KELVORA_WINDOWS_PROBE=${KELVORA_WINDOWS_BUILD_DIR}/tests/kelvora_windows_probe.exe)
endif()

# Linux on ARM under qemu-user: the packages and test builds that
# scripts/arm.sh writes, played beside this build. The test script builds
# them first, and names their folder here.
set(KELVORA_ARM_BUILD_DIR "" CACHE PATH "The ARM builds that the ARM tests test")
if(KELVORA_ARM_BUILD_DIR)
  kelvora_python_suites(arm arm 1800
    KELVORA_ARM_BUILD=${KELVORA_ARM_BUILD_DIR} KELVORA_PATHS=$<TARGET_FILE:kelvora_paths>
    KELVORA_REPLAY=$<TARGET_FILE:kelvora_replay> KELVORA_GAME=$<TARGET_FILE:kelvora>
    KELVORA_SOURCE=${PROJECT_SOURCE_DIR} KELVORA_VERSION=${PROJECT_VERSION})
endif()
