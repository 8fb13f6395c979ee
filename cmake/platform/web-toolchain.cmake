# The web version: Emscripten's own toolchain file, from wherever the
# installed emcc keeps it (em-config says; Debian's is /usr/share/emscripten).
# Found once and kept in the cache, and handed to the checks CMake compiles.
if(NOT KELVORA_EMSCRIPTEN_ROOT)
  execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE root
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS "${root}/cmake/Modules/Platform/Emscripten.cmake")
    message(FATAL_ERROR "no Emscripten found (em-config EMSCRIPTEN_ROOT): "
                        "bash scripts/deps.sh web installs it")
  endif()
  set(KELVORA_EMSCRIPTEN_ROOT "${root}" CACHE PATH "Where Emscripten is installed")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVORA_EMSCRIPTEN_ROOT)
include("${KELVORA_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
