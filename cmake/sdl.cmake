# SDL 1.2 and SDL_image, as the interface target kelvora_sdl: the system's on
# the desktop; in the browser Emscripten's own, with the few calls it lacks
# or ignores filled in by the web side of the video layer.
add_library(kelvora_sdl INTERFACE)
if(EMSCRIPTEN)
  set(KELVORA_WEB_SIDE ${PROJECT_SOURCE_DIR}/src/platform/web/sdl_web.js)
  target_link_options(kelvora_sdl INTERFACE "SHELL:--js-library ${KELVORA_WEB_SIDE}")
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl)
  pkg_check_modules(SDL_IMAGE REQUIRED IMPORTED_TARGET SDL_image)
  target_link_libraries(kelvora_sdl INTERFACE PkgConfig::SDL_IMAGE PkgConfig::SDL)
endif()
