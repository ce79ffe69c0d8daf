# SPDX-License-Identifier: GPL-3.0-or-later
# Configuring with a prebuilt resource folder that lacks generated files fails, naming what
# is missing, instead of building tests that cannot load what they need.
#   cmake -DSOURCE=... -DWORK=... -DRESOURCES=... -P check_prebuilt.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/partial/images)
# one file that is there, as a half-copied folder would have
file(COPY ${RESOURCES}/bitfont DESTINATION ${WORK}/partial)
foreach(assets ${WORK}/none ${WORK}/partial)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G Ninja -DREEFBITE_PREBUILT_ASSETS=${assets}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  if(rc EQUAL 0)
    message(FATAL_ERROR "configure with ${assets} as the prebuilt resources succeeded")
  endif()
  if(NOT err MATCHES "lacks [0-9]+ of the generated resource files")
    message(FATAL_ERROR "configure with ${assets} failed without naming the missing resources:\n${err}")
  endif()
  if(assets MATCHES "partial$" AND err MATCHES "bitfont/arial.json")
    message(FATAL_ERROR "a file that is there was named as missing:\n${err}")
  endif()
  file(REMOVE_RECURSE ${WORK}/build)
endforeach()
file(REMOVE_RECURSE ${WORK})
