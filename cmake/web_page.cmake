# SPDX-License-Identifier: GPL-3.0-or-later
# After a browser build: copies the page, its manifest and icons next to the program, and
# writes the service worker with a cache name that changes whenever the build does.
foreach(f index.html manifest.webmanifest)
  configure_file(${SRC}/${f} ${OUT}/${f} COPYONLY)
endforeach()
foreach(size 192 512)
  if(EXISTS ${RESOURCES}/images/appicon${size}.png)
    configure_file(${RESOURCES}/images/appicon${size}.png ${OUT}/icon-${size}.png COPYONLY)
  endif()
endforeach()
set(id "")
foreach(f reefbite.js reefbite.wasm reefbite.data music.js music.data art2x.js art2x.data index.html manifest.webmanifest)
  file(SHA1 ${OUT}/${f} h)
  string(APPEND id ${h})
endforeach()
string(SHA1 id "${id}")
string(SUBSTRING ${id} 0 12 REEFBITE_BUILD_ID)
configure_file(${SRC}/sw.js.in ${OUT}/sw.js @ONLY)
