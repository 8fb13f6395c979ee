# The game's exit statuses are written once, in src/app/exit_statuses.txt;
# everything else that names them or says them is made from it here:
#   generated/app/exit_status.h  the names main returns (from its .in)
#   generated/exit_lines.inc     the Windows message box's line for each
#                                failing status, a row {status, L"line"}
#   KELVORA_LAUNCHER_FAILURES    the launcher's case arm for each status
#   KELVORA_PAGE_STOPPED         the web page's lines, a JavaScript object
#                                from status to line
#   KELVORA_MAN_STATUSES         the manual page's entry for each status
# which the platform parts write into their files with configure_file, and
# KELVORA_GENERATED, the folder to include the headers from.
function(kelvora_exit_statuses)
  set(table ${PROJECT_SOURCE_DIR}/src/app/exit_statuses.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  set(generated ${CMAKE_BINARY_DIR}/generated)

  file(STRINGS ${table} rows REGEX "^[0-9]")
  set(KELVORA_EXIT_ENUM "")
  set(KELVORA_LAUNCHER_FAILURES "")
  set(KELVORA_MAN_STATUSES "")
  set(windows_lines "")
  set(page_lines "")
  set(cell "[ ]*([^|]*[^ |])[ ]*")
  foreach(row ${rows})
    if(NOT row MATCHES "^([0-9]+)[ ]*\\|${cell}\\|${cell}\\|${cell}\\|${cell}$")
      message(FATAL_ERROR "${table}: not five cells: ${row}")
    endif()
    set(code ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(manual ${CMAKE_MATCH_3})
    set(line ${CMAKE_MATCH_4})
    set(page ${CMAKE_MATCH_5})
    # The words go as they are into C++, JavaScript, a shell's double quotes
    # and troff: nothing in them may mean more there.
    foreach(words "${manual}" "${line}" "${page}")
      if(NOT words MATCHES "^[-A-Za-z0-9 ,.:'()!?/{}]+$")
        message(FATAL_ERROR "${table}: status ${code}: only plain words, please: ${words}")
      endif()
    endforeach()
    if(NOT name MATCHES "^k[A-Z][A-Za-z0-9]*$")
      message(FATAL_ERROR "${table}: status ${code}: a name such as kNoWindow, not ${name}")
    endif()
    string(APPEND KELVORA_EXIT_ENUM "  ${name} = ${code},  // ${manual}\n")
    string(APPEND KELVORA_MAN_STATUSES ".TP\n.B ${code}\n${manual}\n")
    if(line STREQUAL "-")
      string(APPEND KELVORA_LAUNCHER_FAILURES "  ${code}) ;;\n")
    else()
      string(REPLACE "{folder}" "$data" said "${line}")
      string(APPEND KELVORA_LAUNCHER_FAILURES "  ${code}) say \"${said}\" ;;\n")
      string(APPEND windows_lines "{${code}, L\"${line}\"},\n")
    endif()
    if(NOT page STREQUAL "-")
      list(APPEND page_lines "${code}: \"${page}\"")
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" KELVORA_EXIT_ENUM "${KELVORA_EXIT_ENUM}")
  string(REGEX REPLACE "\n$" "" KELVORA_LAUNCHER_FAILURES "${KELVORA_LAUNCHER_FAILURES}")
  string(REGEX REPLACE "\n$" "" KELVORA_MAN_STATUSES "${KELVORA_MAN_STATUSES}")
  list(JOIN page_lines ", " page_lines)
  set(KELVORA_PAGE_STOPPED "{${page_lines}}")

  configure_file(${PROJECT_SOURCE_DIR}/src/app/exit_status.h.in ${generated}/app/exit_status.h
                 @ONLY)
  file(CONFIGURE OUTPUT ${generated}/exit_lines.inc
       CONTENT "// Made by the build from src/app/exit_statuses.txt.\n${windows_lines}" @ONLY)
  foreach(out KELVORA_LAUNCHER_FAILURES KELVORA_MAN_STATUSES KELVORA_PAGE_STOPPED)
    set(${out} "${${out}}" PARENT_SCOPE)
  endforeach()
  set(KELVORA_GENERATED ${generated} PARENT_SCOPE)
endfunction()
kelvora_exit_statuses()
