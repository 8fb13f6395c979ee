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

# The page's icon, so that a browser finds one where the page names it.
configure_file(${PROJECT_SOURCE_DIR}/packaging/icons/kelvora-64.png ${CMAKE_BINARY_DIR}/site/icon.png
               COPYONLY)
