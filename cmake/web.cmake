# The web page: site/ holds all that a web host needs, the page, its script,
# the game's wasm and the pictures packed beside it, where the game opens
# them by bare name. ASYNCIFY lets SDL_Delay give the browser its turn
# without reshaping the game loop; EXIT_RUNTIME lets the page learn the
# game's exit status.
set(KELVORA_SHELL ${PROJECT_SOURCE_DIR}/web/shell.html)
set_target_properties(kelvora PROPERTIES
  OUTPUT_NAME index SUFFIX .html
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site
  LINK_DEPENDS "${KELVORA_SHELL};${KELVORA_WEB_SIDE}")
set(preload)
foreach(picture ${KELVORA_PICTURES})
  list(APPEND preload "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets/${picture}@/${picture}")
endforeach()
target_link_options(kelvora PRIVATE
  -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT -sEXIT_RUNTIME=1 -sMINIFY_HTML=0
  "SHELL:--shell-file ${KELVORA_SHELL}" --use-preload-plugins ${preload})

# Beside the page: its icon, and what makes it an app that installs to a
# phone's home screen or a desktop: the manifest with its icons, and the
# service worker that keeps the site for play with no network. The worker
# names the build it keeps, so it is written anew whenever the game is.
set(KELVORA_SITE ${CMAKE_BINARY_DIR}/site)
configure_file(packaging/icons/kelvora-64.png ${KELVORA_SITE}/icon.png COPYONLY)
configure_file(packaging/icons/kelvora-192.png ${KELVORA_SITE}/icon-192.png COPYONLY)
configure_file(packaging/icons/kelvora-512.png ${KELVORA_SITE}/icon-512.png COPYONLY)
configure_file(web/manifest.json ${KELVORA_SITE}/manifest.json COPYONLY)
set(KELVORA_WORKER ${PROJECT_SOURCE_DIR}/web/service-worker.js.in)
add_custom_command(OUTPUT ${KELVORA_SITE}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${KELVORA_SITE} -DTEMPLATE=${KELVORA_WORKER}
          -P ${PROJECT_SOURCE_DIR}/cmake/web_worker.cmake
  DEPENDS kelvora ${KELVORA_WORKER} ${PROJECT_SOURCE_DIR}/cmake/web_worker.cmake
          ${KELVORA_SITE}/manifest.json ${KELVORA_SITE}/icon.png
  VERBATIM)
add_custom_target(kelvora_worker ALL DEPENDS ${KELVORA_SITE}/service-worker.js)
