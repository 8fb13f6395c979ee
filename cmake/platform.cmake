# The one place that decides which platform a build is for. Each platform is
# one part, cmake/platform/<name>.cmake, holding all that only it needs: its
# SDL, its flags, its program and packaging, its tests. No other file of the
# build asks which platform it is on; each calls what the part provides
# (cmake/platform/template.cmake lists it, as the part to copy for a new one).
if(EMSCRIPTEN)
  set(KELVORA_PLATFORM web)
elseif(WIN32)
  set(KELVORA_PLATFORM windows)
else()
  set(KELVORA_PLATFORM desktop)
endif()
message(STATUS "Kelvora for the ${KELVORA_PLATFORM}")
# The look at a picture before it is decoded, for the parts that keep it.
include(${PROJECT_SOURCE_DIR}/src/platform/picture_check/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/platform/${KELVORA_PLATFORM}.cmake)
