# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the screenshots of the store listing with the headless driver, 16:9 at 1280 x 720 as
# a window of that size shows the game:
#   cmake -DAPP=<reefbite> -DSRC=<this folder> -DOUT=<folder> -P screenshots.cmake
# Each run gets fresh documents and settings folders, so nothing of the developer's own
# progress shows.
cmake_minimum_required(VERSION 3.25)
foreach(run menu level)
  set(work ${OUT}/work-${run})
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  set(extra)
  if(run STREQUAL "level")
    set(extra --level 1 --autoplay)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${work}/config XDG_DATA_HOME=${work}/data
            SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
            ${APP} --headless --seed 3 --window 1280x720 --docs ${work}/docs --ads missing
            --score-server http://127.0.0.1:9 --ads-server http://127.0.0.1:9/adsmanager
            ${extra} --script ${SRC}/screenshots_${run}.script
    WORKING_DIRECTORY ${OUT}
    RESULT_VARIABLE rc
    OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "screenshots (${run}): exit code ${rc}\n${err}")
  endif()
  file(REMOVE_RECURSE ${work})
endforeach()
