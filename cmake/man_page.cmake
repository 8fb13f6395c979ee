# Writes and installs the manual page as the game is installed, so that its
# FILES name the launcher, the game and the pictures where this install puts
# them: under the prefix the install is given (cmake --install --prefix),
# which may not be the one the build was configured with, as the launcher
# finds them beside itself. Included by the install script, which sets
# CMAKE_INSTALL_PREFIX, with the build's TEMPLATE, STAGE (a folder of the
# build), PROJECT_VERSION, the exit statuses' entries (KELVORA_MAN_STATUSES,
# from their table), the configured PREFIX and the install's folders
# BINDIR, LIBEXECDIR, DATADIR and MANDIR, each relative to the prefix or
# absolute.
function(kelvora_installed out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  elseif(IS_ABSOLUTE "${BINDIR}")
    # The launcher took such a folder under the configured prefix.
    set(${out} "${PREFIX}/${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
kelvora_installed(KELVORA_MAN_LAUNCHER "${BINDIR}/kelvora")
kelvora_installed(KELVORA_MAN_GAME "${LIBEXECDIR}/kelvora/kelvora")
kelvora_installed(KELVORA_MAN_DATA "${DATADIR}/kelvora")
if(IS_ABSOLUTE "${MANDIR}")
  set(man "${MANDIR}")
else()
  set(man "${CMAKE_INSTALL_PREFIX}/${MANDIR}")
endif()
# Installs side by side (the tests stage several at once) each write their own.
string(SHA256 key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
string(SUBSTRING "${key}" 0 16 key)
configure_file("${TEMPLATE}" "${STAGE}/${key}/kelvora.6" @ONLY)
file(INSTALL "${STAGE}/${key}/kelvora.6" DESTINATION "${man}/man6")
