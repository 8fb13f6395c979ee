# The page's two scripts (page.js, and the game's index.js) each run as one
# function that the script keeps on its own element, so that on a first
# visit the page can give the service worker the very bytes it ran, put
# back together from that function's source text, and the worker need not
# download them again (an engine that keeps no HTTP cache for the worker,
# as WebKit under automation, would). The worker takes them only by their
# digest. The function is handed the page's Module, which the game's script
# reads as its own (its "var Module" now local to the function). What comes
# before the function and after it is written here once: web.cmake fills
# it into the page's script, which puts a file back together from them.
# Included for the words alone, or run on a script to wrap it in place:
#   cmake -DFILE=index.js -P web_script_source.cmake
set(KELVORA_SCRIPT_BEFORE "document.currentScript.kelvoraSource = (")
set(KELVORA_SCRIPT_AFTER ");document.currentScript.kelvoraSource.call(window, window.Module);")
# The function itself: its body on lines of its own, so that a line comment
# at the end of the script ends before the function does; a line's end
# after it all.
function(kelvora_script_wrapped text out)
  set(${out} "${KELVORA_SCRIPT_BEFORE}function (Module) {\n${text}\n}${KELVORA_SCRIPT_AFTER}\n"
      PARENT_SCOPE)
endfunction()
if(DEFINED FILE)
  file(READ "${FILE}" text)
  kelvora_script_wrapped("${text}" wrapped)
  file(WRITE "${FILE}" "${wrapped}")
endif()
