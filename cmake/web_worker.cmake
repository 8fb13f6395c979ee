# Writes the site's service worker: the list of the files it keeps, and a
# build id made from their contents, so that every new build is a new cache.
# Included by the web build's worker.cmake, which sets FILES (the site's
# files) and TEMPLATE (web/service-worker.js.in); SITE is the site's folder.
set(files ${FILES})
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
