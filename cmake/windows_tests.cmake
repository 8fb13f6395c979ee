# The unit tests built for Windows, to run under Wine: GoogleTest from the
# source that Debian ships, and the same test programs as on the desktop.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set(unit ${PROJECT_SOURCE_DIR}/tests/unit)
add_executable(kelvora_unit_tests
  ${unit}/video_test.cpp ${unit}/objects_test.cpp ${unit}/contact_test.cpp
  ${unit}/movement_test.cpp ${unit}/game_loop_test.cpp ${unit}/game_property_test.cpp)
add_executable(frame_timer_tests ${unit}/frame_timer_test.cpp)
foreach(t kelvora_unit_tests frame_timer_tests)
  target_compile_definitions(${t} PRIVATE
    KELVORA_ASSET_DIR="${PROJECT_SOURCE_DIR}/assets"
    KELVORA_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(${t} PRIVATE kelvora_test_support gtest_main)
  # Console programs: their main is GoogleTest's, not SDL's start-up module's.
  target_link_options(${t} PRIVATE -mconsole)
endforeach()
