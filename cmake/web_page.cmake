# SPDX-License-Identifier: GPL-3.0-or-later
# After a browser build: copies the page's manifest and icons next to the program, then
# stamps the build (game/web/stamp.mjs): the page and version.json list every file with its
# size and SHA-256, the service worker reads version.json.
foreach(f manifest.webmanifest)
  configure_file(${SRC}/${f} ${OUT}/${f} COPYONLY)
endforeach()
foreach(size 192 512)
  if(EXISTS ${RESOURCES}/images/appicon${size}.png)
    configure_file(${RESOURCES}/images/appicon${size}.png ${OUT}/icon-${size}.png COPYONLY)
  endif()
endforeach()
execute_process(COMMAND ${NODE} ${SRC}/stamp.mjs ${SRC} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "stamping the browser build failed")
endif()

# The replay of run records under Node: the program and its first package beside the runner,
# outside the site (a page never needs them twice).
if(VERIFY)
  file(MAKE_DIRECTORY ${VERIFY})
  foreach(f reefbite.js reefbite.wasm reefbite.data)
    configure_file(${OUT}/${f} ${VERIFY}/${f} COPYONLY)
  endforeach()
  configure_file(${SRC}/verify.cjs ${VERIFY}/reefbite-verify
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
                 COPYONLY)
endif()
