# The desktop build's own test suites: the layers of the source, and the
# Python suites that play this build in real windows and hold the other
# platforms' builds against it.

# Every include points down the ladder of layers under src/.
find_program(KELVORA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME layers COMMAND ${KELVORA_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/layers_test.py
                             ${PROJECT_SOURCE_DIR}/src)
set_tests_properties(layers PROPERTIES LABELS unit TIMEOUT 60)

# The exit statuses' words are written once, in their table, and made into
# every place that says them.
add_test(NAME exit_statuses COMMAND ${KELVORA_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/exit_statuses_test.py)
set_tests_properties(exit_statuses PROPERTIES LABELS unit TIMEOUT 60
                     ENVIRONMENT KELVORA_BUILD=${CMAKE_BINARY_DIR})

# The suites find their build, and the build lists them, while the other
# builds beside it are still being made.
add_test(NAME build_facts COMMAND ${KELVORA_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/build_facts_test.py
                                  BuildFactsTest CompatTest)
set_tests_properties(build_facts PROPERTIES LABELS unit TIMEOUT 120)
# This build runs every end-to-end class and unit test on each SDL it names,
# as it lists them once it is built.
add_test(NAME runtimes COMMAND ${KELVORA_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/build_facts_test.py
                               RuntimesTest)
set_tests_properties(runtimes PROPERTIES LABELS e2e TIMEOUT 300
                     ENVIRONMENT KELVORA_BUILD=${CMAKE_BINARY_DIR})

# The version is written once: every other place is made from it or agrees.
add_test(NAME version COMMAND ${KELVORA_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/version_test.py)
set_tests_properties(version PROPERTIES LABELS unit TIMEOUT 60)

# The other platforms' builds that the web, Windows and ARM suites hold
# against this one; the test script builds them first (scripts/web.sh,
# scripts/windows.sh, scripts/arm.sh) and names their folders here.
set(KELVORA_WEB_BUILD_DIR "" CACHE PATH "The web build that the web tests test")
set(KELVORA_WINDOWS_BUILD_DIR "" CACHE PATH "The Windows build that the Windows tests test")
set(KELVORA_ARM_BUILD_DIR "" CACHE PATH "The Linux on ARM builds that the ARM tests test")

# The Debian packages' version, which names their files: the top entry of
# debian/changelog, the game's version with the package's own revision.
# The release's source tarball holds no debian/, and builds no package.
set(changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
set(package_version "")
if(EXISTS ${changelog})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  file(STRINGS ${changelog} top LIMIT_COUNT 1)
  string(REGEX REPLACE "^kelvora \\(([^)]*)\\).*" "\\1" package_version "${top}")
endif()

# What the tests need of this build, written down for the test kit
# (tests/kit/build.py), which reads it whether ctest runs a suite or a
# contributor does by hand.
set(facts "{}")
foreach(pair
    "source=${PROJECT_SOURCE_DIR}" "build=${CMAKE_BINARY_DIR}" "version=${PROJECT_VERSION}"
    "package_version=${package_version}"
    "game=$<TARGET_FILE:kelvora>" "shim=$<TARGET_FILE:kelvora_test_shim>"
    "replay=$<TARGET_FILE:kelvora_replay>" "floor=$<TARGET_FILE:minimal_sdl>"
    "paths=$<TARGET_FILE:kelvora_paths>" "sprite_probe=$<TARGET_FILE:kelvora_sprite_probe>"
    "look=$<TARGET_FILE:look_at_pictures>"
    "web_build=${KELVORA_WEB_BUILD_DIR}" "windows_build=${KELVORA_WINDOWS_BUILD_DIR}"
    "arm_build=${KELVORA_ARM_BUILD_DIR}")
  string(REGEX MATCH "^[^=]*" key "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" value "${pair}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(JSON facts SET "${facts}" "${key}" "\"${value}\"")
endforeach()
# The other SDLs the tests run on, each NAME: FOLDER.
set(runtimes_json "{}")
foreach(runtime ${KELVORA_RUNTIMES})
  string(REGEX MATCH "^[^=]*" name "${runtime}")
  string(LENGTH "${name}=" skip)
  string(SUBSTRING "${runtime}" ${skip} -1 libs)
  string(JSON runtimes_json SET "${runtimes_json}" "${name}" "\"${libs}\"")
endforeach()
string(JSON facts SET "${facts}" runtimes "${runtimes_json}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kelvora-tests.json CONTENT "${facts}\n")

# The Python suites: each test class of every *_test.py file in a folder is
# one ctest test, FOLDER.FILE.CLASS, listed by the build from the suites as
# they are (tests/kit/register.py says how); each class sets up all it
# needs, so that classes run side by side. The e2e classes run once more on
# Debian's sdl12-compat, the same binaries through LD_LIBRARY_PATH, named
# CLASS@sdl12-compat.
# Every suite, whether or not this build names the other build it tests:
# one that is not named fails each of its tests, saying how to name it.
set(suites e2e:e2e:600 package:package:1800 web:web:600 windows:windows:1200 arm:arm:1200)
set(here ${PROJECT_SOURCE_DIR}/tests)
set(inputs)
foreach(suite ${suites})
  string(REGEX MATCH "^[^:]*" folder "${suite}")
  file(GLOB files CONFIGURE_DEPENDS ${here}/${folder}/*.py)
  list(APPEND inputs ${files})
endforeach()
file(GLOB kit CONFIGURE_DEPENDS ${here}/kit/*.py)
list(TRANSFORM KELVORA_RUNTIMES PREPEND --runtime= OUTPUT_VARIABLE runtimes)
set(listed ${CMAKE_CURRENT_BINARY_DIR}/python_tests.cmake)
add_custom_command(OUTPUT ${listed}
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${here} PYTHONDONTWRITEBYTECODE=1
          ${KELVORA_PYTHON} -m kit.register ${listed} ${CMAKE_BINARY_DIR} ${KELVORA_PYTHON}
          ${suites} ${runtimes}
  DEPENDS ${inputs} ${kit} ${CMAKE_BINARY_DIR}/kelvora-tests.json
  COMMENT "Listing the Python test classes for ctest" VERBATIM)
add_custom_target(kelvora_python_tests ALL DEPENDS ${listed})
# Until the build has listed them, ctest says so instead of running nothing.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/python_tests_include.cmake
     "if(EXISTS \"${listed}\")\n  include(\"${listed}\")\nelse()\n"
     "  add_test(python_tests_NOT_LISTED \"${CMAKE_COMMAND}\" -E echo "
     "\"build first: cmake --build ${CMAKE_BINARY_DIR}\")\n"
     "  set_tests_properties(python_tests_NOT_LISTED PROPERTIES WILL_FAIL TRUE)\nendif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
             ${CMAKE_CURRENT_BINARY_DIR}/python_tests_include.cmake)
