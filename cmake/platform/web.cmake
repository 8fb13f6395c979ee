# The web: the game built with Emscripten as a page. The browser's SDL is
# Emscripten's own, with the few calls it lacks or ignores filled in by the
# web side of the video layer. The page and all it needs go to site/, which
# is what a web host serves.

# Debian's emcc runs its JavaScript tools under node at each link, and node
# finds the modules they need (acorn) only through NODE_PATH: every link of
# this build is given it, so that cmake --build alone builds all of it.
find_path(KELVORA_NODE_MODULES NAMES acorn PATHS /usr/share/nodejs /usr/lib/node_modules
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(KELVORA_NODE_MODULES)
  foreach(lang C CXX)
    set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env
        "NODE_PATH=${KELVORA_NODE_MODULES}")
  endforeach()
endif()

# SDL: Emscripten's, and the web side of the video layer.
set(KELVORA_WEB_SIDE ${PROJECT_SOURCE_DIR}/src/platform/web/sdl_web.js)
add_library(kelvora_sdl INTERFACE)
target_link_options(kelvora_sdl INTERFACE "SHELL:--js-library ${KELVORA_WEB_SIDE}")
# The window's icon, set as on the desktop; a page's icons are its own
# (below), and Emscripten's SDL takes no window icon.
set(KELVORA_WINDOW_ICON ${PROJECT_SOURCE_DIR}/src/platform/window_icon.cpp)

# The look at a picture runs here, as the pictures are packed, not in the
# browser: the game opens only the pictures packed into index.data, which
# the browser has decoded before main runs and the service worker checks by
# digest. A picture the game would refuse fails the build with the look's
# verdict; the game's library takes a stand-in that lets every picture
# through. The look is built for the machine that builds, as a program of
# its own (src/platform/picture_check/CMakeLists.txt), with its compiler.
set(KELVORA_PICTURE_CHECK ${PROJECT_SOURCE_DIR}/src/platform/web/picture_check.cpp)
find_program(KELVORA_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH
             DOC "The build machine's C++ compiler, for the look at the packed pictures")
if(NOT KELVORA_HOST_CXX)
  message(FATAL_ERROR "no C++ compiler for the build machine: install g++, or set "
                      "KELVORA_HOST_CXX")
endif()
include(ExternalProject)
include(${PROJECT_SOURCE_DIR}/cmake/data_url.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/web_script_source.cmake)
set(KELVORA_LOOK ${CMAKE_BINARY_DIR}/host/look_at_pictures)
ExternalProject_Add(kelvora_host_look
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/src/platform/picture_check
  BINARY_DIR ${CMAKE_BINARY_DIR}/host
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KELVORA_HOST_CXX} -DCMAKE_BUILD_TYPE=Release
  # Its own make tells whether a source of the look changed.
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${KELVORA_LOOK})

# Looks at the pictures a target packs before it links: the step
# cmake/look_at_pictures.cmake, with its stamp.
function(kelvora_look_at_packed target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}-pictures-looked-at)
  string(REPLACE ";" "," pictures "${ARGN}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLOOK=${KELVORA_LOOK} -DPICTURES=${pictures} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/look_at_pictures.cmake
    DEPENDS kelvora_host_look ${KELVORA_LOOK} ${ARGN}
            ${PROJECT_SOURCE_DIR}/cmake/look_at_pictures.cmake
    COMMENT "Looking at the pictures ${target} packs" VERBATIM)
  add_custom_target(${target}_pictures DEPENDS ${stamp})
  add_dependencies(${target} ${target}_pictures)
endfunction()

# Node, which Emscripten's toolchain names as the emulator, has no canvas
# for the unit tests' display; the library's random games run under it as
# a tool instead (tests/tools/paths.cpp).
set(KELVORA_UNIT_TESTS OFF)
macro(kelvora_find_gtest)
endmacro()

# The files of the site beside the page, each kept by the service worker for
# play with no network: the page with its own script, the game and the
# manifest. The page carries its look and its icon in itself. Not kept: the
# icons that only the manifest names, which the browser fetches itself for
# a home screen or an install dialogue, and the screenshots that only that
# dialogue shows.
set(KELVORA_SITE ${CMAKE_BINARY_DIR}/site)
# What an earlier build put beside the page and the page now carries in
# itself: a host given the folder should not serve it.
file(REMOVE ${KELVORA_SITE}/page.css ${KELVORA_SITE}/icon.png)
# The page's own script, page.js, is the parts in web/page/, one small part a
# job, joined in this order by the build (and filled in where the build says
# something, @NAME@): plain scripts with no loader, each adding what it
# offers to the state they share (state.js, first), look.js, which gives the
# page its look, next, and game.js, which hands the game its Module, last.
# One file, so that a first visit fetches one.
set(KELVORA_PAGE_PARTS state sheet look stopped line loading hand_over wasm keys worker game)
# The parts the build writes itself, so that every part in web/page/ stays
# plain JavaScript: the page's words for the exit statuses that stop the
# game, from their table (cmake/exit_statuses.cmake), and the page's look,
# web/page.css, as its text.
set(KELVORA_PAGE_GENERATED ${CMAKE_BINARY_DIR}/page-generated)
file(CONFIGURE OUTPUT ${KELVORA_PAGE_GENERATED}/stopped.js
     CONTENT "// Made by the build from src/app/exit_statuses.txt: the page's words for the
// game's exit statuses that stop it, after \"Kelvora stopped: \".
window.kelvoraPage.stoppedWords = @KELVORA_PAGE_STOPPED@;
" @ONLY)
# The look without its comments, a string of the script: a stylesheet of its
# own would be one more file for a first visit to fetch, and one whose
# bytes the page could not hand to the worker (hand_over.js).
function(kelvora_sheet_text file out)
  file(READ ${file} sheet)
  set(bare "")
  string(FIND "${sheet}" "/*" open)
  while(NOT open EQUAL -1)
    string(SUBSTRING "${sheet}" 0 ${open} before)
    string(APPEND bare "${before}")
    string(SUBSTRING "${sheet}" ${open} -1 sheet)
    string(FIND "${sheet}" "*/" close)
    if(close EQUAL -1)
      message(FATAL_ERROR "${file}: a comment that never ends")
    endif()
    math(EXPR close "${close} + 2")
    string(SUBSTRING "${sheet}" ${close} -1 sheet)
    string(FIND "${sheet}" "/*" open)
  endwhile()
  string(APPEND bare "${sheet}")
  string(REGEX REPLACE "\n[ \n]*\n" "\n" bare "${bare}")
  string(STRIP "${bare}" bare)
  string(REPLACE "\\" "\\\\" bare "${bare}")
  string(REPLACE "\"" "\\\"" bare "${bare}")
  string(REPLACE "\n" "\\n" bare "${bare}")
  set(${out} "${bare}" PARENT_SCOPE)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/page.css)
kelvora_sheet_text(${PROJECT_SOURCE_DIR}/web/page.css KELVORA_PAGE_SHEET)
file(CONFIGURE OUTPUT ${KELVORA_PAGE_GENERATED}/sheet.js
     CONTENT "// Made by the build from web/page.css: the page's look, which look.js gives it.
window.kelvoraPage.sheet = \"@KELVORA_PAGE_SHEET@\";
" @ONLY)
set(KELVORA_PAGE_FILES page.js)
set(KELVORA_SITE_FILES index.html index.js index.wasm index.data ${KELVORA_PAGE_FILES} manifest.json)
set(KELVORA_SITE_ICONS icon-192.png icon-512.png icon-maskable-512.png)
set(KELVORA_SITE_SCREENSHOTS screenshot-narrow.jpg screenshot-wide.jpg)

# The program: the page, its script, the game's wasm and the pictures packed
# beside it, where the game opens them by bare name. ASYNCIFY lets
# SDL_Delay, and the web side's SDL_WaitEvent, give the browser its turn
# without reshaping the game loop; EXIT_RUNTIME lets the page learn the
# game's exit status. The script is minified with the Closure Compiler when
# the build is given one (scripts/web.sh installs it): about a third less to
# download.
set(KELVORA_CLOSURE "" CACHE FILEPATH "The Closure Compiler that minifies the web build's script")
function(kelvora_program target)
  # The page, written by the build rather than by Emscripten, in the form
  # the browser gives back when it reads a page out of what it parsed: the
  # page hands the worker the bytes it reads back of itself (hand_over.js),
  # checked by their digest. So each tag as a browser writes it, and the
  # page's script the last thing in it, with no text after; the game's
  # script, deferred, runs after it. It says which version plays (the
  # manifest, which one installs) and carries its icon.
  kelvora_data_url(${PROJECT_SOURCE_DIR}/packaging/icons/kelvora-64.png image/png
                   KELVORA_PAGE_ICON)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/web/shell.html ${PROJECT_SOURCE_DIR}/packaging/icons/kelvora-64.png)
  file(READ ${PROJECT_SOURCE_DIR}/web/shell.html shell)
  string(STRIP "${shell}" shell)
  file(CONFIGURE OUTPUT ${KELVORA_SITE}/index.html CONTENT "${shell}" @ONLY)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${KELVORA_SITE}
    LINK_DEPENDS "${KELVORA_WEB_SIDE};${PROJECT_SOURCE_DIR}/cmake/web_script_source.cmake")
  set(preload)
  set(packed)
  foreach(picture ${KELVORA_PICTURES})
    list(APPEND preload "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/${picture}@/${picture}")
    list(APPEND packed ${PROJECT_SOURCE_DIR}/assets/${picture})
  endforeach()
  kelvora_look_at_packed(${target} ${packed})
  set(closure)
  if(KELVORA_CLOSURE)
    set(closure --closure 1)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KELVORA_CLOSURE})
    # Emscripten takes the compiler it runs from its environment.
    set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK
                 "${CMAKE_COMMAND} -E env EM_CLOSURE_COMPILER=${KELVORA_CLOSURE}")
  endif()
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT -sASYNCIFY_IMPORTS=SDL_WaitEvent -sEXIT_RUNTIME=1
    ${closure} --use-preload-plugins ${preload})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DJS=${KELVORA_SITE}/index.js -DDATA=${KELVORA_SITE}/index.data
            -P ${PROJECT_SOURCE_DIR}/cmake/web_package_id.cmake
    COMMAND ${CMAKE_COMMAND} -DFILE=${KELVORA_SITE}/index.js
            -P ${PROJECT_SOURCE_DIR}/cmake/web_script_source.cmake VERBATIM)

  # Beside the page: what makes it an app that installs to a phone's home
  # screen or a desktop: the manifest with its icons, and the service
  # worker that keeps the site for play with no network. The worker names
  # the build it keeps, so it is written anew whenever the game is.
  # The page's script, joined from its parts, and minified as the game's
  # script is when the build has the Closure Compiler (its SIMPLE mode: the
  # parts' own names shortened, those they share kept); then, as the game's
  # script, run as one function the page can read back.
  set(joined "")
  foreach(part ${KELVORA_PAGE_PARTS})
    set(source ${PROJECT_SOURCE_DIR}/web/page/${part}.js)
    if(NOT EXISTS ${source})
      set(source ${KELVORA_PAGE_GENERATED}/${part}.js)
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(APPEND joined "${text}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/web_script_source.cmake)
  if(KELVORA_CLOSURE)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/page/page.js CONTENT "${joined}" @ONLY)
    add_custom_command(OUTPUT ${KELVORA_SITE}/page.js
      COMMAND ${KELVORA_CLOSURE} --compilation_level SIMPLE --warning_level QUIET
              --js ${CMAKE_BINARY_DIR}/page/page.js --js_output_file ${KELVORA_SITE}/page.js
      COMMAND ${CMAKE_COMMAND} -DFILE=${KELVORA_SITE}/page.js
              -P ${PROJECT_SOURCE_DIR}/cmake/web_script_source.cmake
      DEPENDS ${CMAKE_BINARY_DIR}/page/page.js ${KELVORA_CLOSURE}
              ${PROJECT_SOURCE_DIR}/cmake/web_script_source.cmake
      VERBATIM)
  else()
    kelvora_script_wrapped("${joined}" wrapped)
    file(CONFIGURE OUTPUT ${KELVORA_SITE}/page.js CONTENT "${wrapped}" @ONLY)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/icons/kelvora-192.png
                 ${KELVORA_SITE}/icon-192.png COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/icons/kelvora-512.png
                 ${KELVORA_SITE}/icon-512.png COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/icons/kelvora-maskable-512.png
                 ${KELVORA_SITE}/icon-maskable-512.png COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/web/manifest.json ${KELVORA_SITE}/manifest.json @ONLY)
  # Taken by tests/tools/screenshot.py --web.
  foreach(shot ${KELVORA_SITE_SCREENSHOTS})
    configure_file(${PROJECT_SOURCE_DIR}/web/${shot} ${KELVORA_SITE}/${shot} COPYONLY)
  endforeach()
  # The worker's writer for this build, which knows its files: it writes the
  # worker of any copy of the site (cmake -DSITE=folder -P worker.cmake).
  set(worker ${PROJECT_SOURCE_DIR}/web/service-worker.js.in)
  set(writer ${CMAKE_BINARY_DIR}/worker.cmake)
  # A test may give another TEMPLATE, a worker changed alone.
  file(WRITE ${writer}
       "cmake_minimum_required(VERSION ${CMAKE_MINIMUM_REQUIRED_VERSION})\n"
       "set(FILES \"${KELVORA_SITE_FILES}\")\n"
       "if(NOT DEFINED TEMPLATE)\n"
       "  set(TEMPLATE \"${worker}\")\n"
       "endif()\n"
       "include(\"${PROJECT_SOURCE_DIR}/cmake/web_worker.cmake\")\n")
  # It holds each file's digest: it is written again when any of them
  # changes, those the link writes (the game's index.*) through the target.
  set(copied ${KELVORA_SITE_FILES})
  list(FILTER copied EXCLUDE REGEX "^index\\.(js|wasm|data)$")
  list(TRANSFORM copied PREPEND ${KELVORA_SITE}/)
  add_custom_command(OUTPUT ${KELVORA_SITE}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DSITE=${KELVORA_SITE} -P ${writer}
    DEPENDS ${target} ${worker} ${PROJECT_SOURCE_DIR}/cmake/web_worker.cmake ${writer} ${copied}
    VERBATIM)
  add_custom_target(kelvora_worker ALL DEPENDS ${KELVORA_SITE}/service-worker.js)
endfunction()

# A tool run under node: one file, since node has no use for a separate wasm
# to fetch. Built with the rest, so that the tests never meet one left over
# from an earlier build of the game.
function(kelvora_console_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sSINGLE_FILE)
endfunction()

# The sprite probe as a page of its own, with the fixture packed beside it
# as the game's pictures are; it stays up once drawn, for the test to read
# its canvas.
function(kelvora_probe_program target fixture)
  get_filename_component(name ${fixture} NAME)
  kelvora_look_at_packed(${target} ${fixture})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sprite_probe
    LINK_DEPENDS "${fixture};${KELVORA_WEB_SIDE}")
  target_link_options(${target} PRIVATE
    -sMINIFY_HTML=0 --use-preload-plugins "SHELL:--preload-file ${fixture}@/${name}")
endfunction()

# The page's own tests run in the browsers, from the desktop build, which
# compares it with itself.
function(kelvora_platform_tests)
endfunction()
