# The Windows program: a Windows-subsystem kelvora.exe (SDL's start-up
# module is its entry) with the game's icon and version. The build flags
# that keep it the same from one build to the next are set with SDL's.
set(KELVORA_ICO ${PROJECT_SOURCE_DIR}/packaging/icons/kelvora.ico)
configure_file(packaging/windows/kelvora.rc.in ${CMAKE_BINARY_DIR}/kelvora.rc @ONLY)
target_sources(kelvora PRIVATE ${CMAKE_BINARY_DIR}/kelvora.rc)
set_target_properties(kelvora PROPERTIES WIN32_EXECUTABLE ON)

# The pictures beside the built program, which opens them by bare name from
# the folder it runs in.
foreach(picture ${KELVORA_PICTURES})
  configure_file(assets/${picture} ${CMAKE_BINARY_DIR}/${picture} COPYONLY)
endforeach()
