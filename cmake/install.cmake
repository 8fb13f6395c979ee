# The desktop game installed as a player's system expects it: the game in its own folder under libexec, its pictures in the
# data folder (share/games/kelvora in Debian's games layout), and on the PATH
# a launcher that starts it from there. What desktops and software centres
# look for goes under share whatever the data folder is.
install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kelvora)
list(TRANSFORM KELVORA_PICTURES PREPEND assets/ OUTPUT_VARIABLE pictures)
install(FILES ${pictures} DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvora)

# The launcher finds the pictures and the game beside itself where the
# folders are relative to the prefix, so that the installed tree can be
# moved (or staged with DESTDIR), and at their own place where they are
# absolute. Each path becomes one shell word, single-quoted, so that spaces,
# quotes, $ or backquotes in a folder's name stay part of the name.
function(kelvora_shell_quote out text)
  string(REPLACE "'" "'\\''" quoted "${text}")
  set(${out} "'${quoted}'" PARENT_SCOPE)
endfunction()
function(kelvora_launch_path out dir)
  if(IS_ABSOLUTE "${dir}")
    kelvora_shell_quote(word "${dir}")
  elseif(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    kelvora_shell_quote(word "${CMAKE_INSTALL_PREFIX}/${dir}")
  else()
    file(RELATIVE_PATH rel "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${dir}")
    kelvora_shell_quote(word "${rel}")
    set(word "\"$here\"/${word}")
  endif()
  set(${out} "${word}" PARENT_SCOPE)
endfunction()
kelvora_launch_path(KELVORA_LAUNCH_DATA "${CMAKE_INSTALL_DATADIR}/kelvora")
kelvora_launch_path(KELVORA_LAUNCH_GAME "${CMAKE_INSTALL_LIBEXECDIR}/kelvora/kelvora")
configure_file(packaging/kelvora-launcher.sh.in ${CMAKE_BINARY_DIR}/kelvora-launcher.sh @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/kelvora-launcher.sh DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME kelvora)

# The manual page, written as it is installed: it names the files where
# the install puts them (cmake/man_page.cmake).
set(man_facts)
foreach(fact "TEMPLATE=${PROJECT_SOURCE_DIR}/packaging/kelvora.6.in"
        "STAGE=${CMAKE_BINARY_DIR}/man" "PROJECT_VERSION=${PROJECT_VERSION}"
        "PREFIX=${CMAKE_INSTALL_PREFIX}" "BINDIR=${CMAKE_INSTALL_BINDIR}"
        "LIBEXECDIR=${CMAKE_INSTALL_LIBEXECDIR}" "DATADIR=${CMAKE_INSTALL_DATADIR}"
        "MANDIR=${CMAKE_INSTALL_MANDIR}" "KELVORA_MAN_STATUSES=${KELVORA_MAN_STATUSES}")
  string(REGEX MATCH "^[^=]*" name "${fact}")
  string(REGEX REPLACE "^[^=]*=" "" value "${fact}")
  string(APPEND man_facts "set(${name} [==[${value}]==])\n")
endforeach()
install(CODE "${man_facts}include([==[${PROJECT_SOURCE_DIR}/cmake/man_page.cmake]==])")

install(FILES packaging/${KELVORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES packaging/${KELVORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
foreach(size 48 64 128 256)
  install(FILES packaging/icons/kelvora-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${KELVORA_APP_ID}.png)
endforeach()
install(FILES packaging/icons/kelvora.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
        RENAME ${KELVORA_APP_ID}.svg)
