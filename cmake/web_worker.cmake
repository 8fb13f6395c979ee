# Writes the site's service worker: each file it keeps with the SHA-256 of
# the bytes this build made, and a build id made from those and from the
# worker's own source, so that every new build, or a new worker, is a new
# cache. Included by the web build's worker.cmake, which sets FILES (the
# site's files) and TEMPLATE (web/service-worker.js.in); SITE is the site's
# folder.
set(files ${FILES})
file(SHA256 "${TEMPLATE}" contents)
string(APPEND contents "\n")
set(KELVORA_SITE_DIGESTS "")
foreach(file ${files})
  file(SHA256 "${SITE}/${file}" hash)
  string(APPEND contents "${file} ${hash}\n")
  if(KELVORA_SITE_DIGESTS)
    string(APPEND KELVORA_SITE_DIGESTS ",\n")
  endif()
  string(APPEND KELVORA_SITE_DIGESTS "  \"${file}\": \"${hash}\"")
endforeach()
string(SHA256 id "${contents}")
string(SUBSTRING "${id}" 0 16 KELVORA_BUILD_ID)
configure_file("${TEMPLATE}" "${SITE}/service-worker.js" @ONLY)
