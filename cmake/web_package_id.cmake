# Emscripten's file packager names the pictures it packs beside the game
# (index.data) with a random id in the script (index.js), which only a
# cache of the packed files that this build does not use would read: the id
# becomes one made of the packed bytes, so that the same source gives the
# same site. JS and DATA are the two files.
file(READ "${JS}" script)
file(SHA256 "${DATA}" digest)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" id
       "${digest}")
string(REGEX REPLACE "(package_uuid\"?: ?\")[-0-9a-f]+\"" "\\1${id}\"" fixed "${script}")
if(fixed STREQUAL script AND NOT script MATCHES "package_uuid\"?: ?\"${id}\"")
  message(FATAL_ERROR "${JS} names its packed files with no id that this build knows")
endif()
if(NOT fixed STREQUAL script)
  file(WRITE "${JS}" "${fixed}")
endif()
