# Writes the site's service worker: the list of the files it keeps, and a
# build id made from their contents, so that every new build is a new cache.
#   cmake -DSITE=DIR -DTEMPLATE=web/service-worker.js.in -P cmake/web_worker.cmake
set(files index.html index.js index.wasm index.data icon.png icon-192.png icon-512.png
          manifest.json)
set(contents "")
set(KELVORA_SITE_FILES "\"./\"")
foreach(file ${files})
  file(SHA256 "${SITE}/${file}" hash)
  string(APPEND contents "${file} ${hash}\n")
  string(APPEND KELVORA_SITE_FILES ", \"${file}\"")
endforeach()
string(SHA256 id "${contents}")
string(SUBSTRING "${id}" 0 16 KELVORA_BUILD_ID)
configure_file("${TEMPLATE}" "${SITE}/service-worker.js" @ONLY)
