# The web build's look at the pictures it packs, as the game on the other
# platforms looks at them before it decodes them: a picture that the game
# would refuse fails the build, with the look's verdict.
#   cmake -DLOOK=look_at_pictures -DPICTURES=a.png,b.jpg [-DSTAMP=file] -P look_at_pictures.cmake
string(REPLACE "," ";" pictures "${PICTURES}")
execute_process(COMMAND ${LOOK} ${pictures} RESULT_VARIABLE status ERROR_VARIABLE verdicts)
if(NOT status EQUAL 0)
  string(STRIP "${verdicts}" verdicts)
  message(FATAL_ERROR "a picture that the game would refuse is not packed:\n${verdicts}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
