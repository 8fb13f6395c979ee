# SDL 1.2 and SDL_image, as the interface target kelvora_sdl: the system's on
# the desktop; in the browser Emscripten's own, with the few calls it lacks
# or ignores filled in by the web side of the video layer; on Windows SDL
# cross-built, and IMG_Load from the Windows side of the video layer.
add_library(kelvora_sdl INTERFACE)
if(EMSCRIPTEN)
  set(KELVORA_WEB_SIDE ${PROJECT_SOURCE_DIR}/src/platform/web/sdl_web.js)
  target_link_options(kelvora_sdl INTERFACE "SHELL:--js-library ${KELVORA_WEB_SIDE}")
elseif(WIN32)
  # Cross-built: SDL from the prefix that scripts/windows.sh fills, and
  # IMG_Load from the platform layer's own loader over libpng and
  # libjpeg-turbo, built static into the game.
  # The C and C++ runtimes linked in, and nothing in a program that changes
  # from one build of the same sources to the next: no time stamp in the PE
  # header, no build paths.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
  add_link_options(-static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  add_library(kelvora_image STATIC ${PROJECT_SOURCE_DIR}/src/platform/windows/image_load.cpp)
  target_include_directories(kelvora_image PUBLIC ${PROJECT_SOURCE_DIR}/src/platform/windows)
  target_link_libraries(kelvora_image PUBLIC PkgConfig::SDL PRIVATE PNG::PNG JPEG::JPEG)
  target_link_libraries(kelvora_sdl INTERFACE kelvora_image PkgConfig::SDL)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
  pkg_check_modules(SDL_IMAGE REQUIRED IMPORTED_TARGET SDL_image)
  target_link_libraries(kelvora_sdl INTERFACE PkgConfig::SDL_IMAGE PkgConfig::SDL)
endif()
