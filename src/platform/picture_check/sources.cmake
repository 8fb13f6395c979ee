# The look at a picture, one file a job: the reader, a PNG's image data as
# one stream, the count of how far it inflates, the PNG walk, the JPEG walk,
# and the look that picks the walk. The game's library, the fuzzing build
# and the web build's host tool (CMakeLists.txt here) take this list.
set(KELVORA_PICTURE_CHECK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/picture_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inflated_size.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_walk.cpp
)
