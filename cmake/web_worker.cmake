# Writes the site's service worker: each file it keeps with the SHA-256 of
# the bytes this build made, and a build id that is the digest of the whole
# worker as written but for the id itself: of every file it keeps and of
# its own code, so that a new build, or a worker changed in any way, is a new
# cache, and never the one the live worker serves from. Included by the web
# build's worker.cmake, which sets FILES (the site's files) and TEMPLATE
# (web/service-worker.js.in) unless they are given; SITE is the site's
# folder.
set(KELVORA_SITE_DIGESTS "")
foreach(file ${FILES})
  file(SHA256 "${SITE}/${file}" hash)
  if(KELVORA_SITE_DIGESTS)
    string(APPEND KELVORA_SITE_DIGESTS ",\n")
  endif()
  string(APPEND KELVORA_SITE_DIGESTS "  \"${file}\": \"${hash}\"")
endforeach()
file(READ "${TEMPLATE}" worker)
# The id's own place is left as it stands in the template.
string(REPLACE "@KELVORA_SITE_DIGESTS@" "${KELVORA_SITE_DIGESTS}" worker "${worker}")
string(SHA256 id "${worker}")
string(SUBSTRING "${id}" 0 16 KELVORA_BUILD_ID)
configure_file("${TEMPLATE}" "${SITE}/service-worker.js" @ONLY)
