# SPDX-License-Identifier: GPL-3.0-or-later
# A missing or partial resource folder stops the game before anything opens, naming the
# missing file and the folder; an installed copy finds its resources from its own place.
#   cmake -DAPP=<reefbite> -DBUILD=<build dir> -DRESOURCES=<resource dir> -DWORK=<dir>
#         -DSCRIPT=<script> -P check_resources.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/empty ${WORK}/elsewhere)

function(run_game out_rc out_err)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK}/elsewhere
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_err} "${err}" PARENT_SCOPE)
endfunction()

function(expect_refused what dir message)
  run_game(rc err ${APP} --headless --docs ${WORK}/docs --assets ${dir} --script ${SCRIPT})
  if(NOT rc EQUAL 3)
    message(FATAL_ERROR "${what}: exit code ${rc}, expected 3\n${err}")
  endif()
  string(FIND "${err}" "${message}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: the message does not say \"${message}\":\n${err}")
  endif()
  if(EXISTS ${WORK}/docs/data.txt OR EXISTS ${WORK}/elsewhere/installed.png)
    message(FATAL_ERROR "${what}: the game started")
  endif()
endfunction()

# No folder at all, an empty one, and one that lacks a single file.
# A folder named in the settings (here the environment) is checked as well as the flag's.
set(ENV{REEFBITE_ASSETS} ${WORK}/nowhere)
run_game(rc err ${APP} --headless --docs ${WORK}/docs --script ${SCRIPT})
unset(ENV{REEFBITE_ASSETS})
string(FIND "${err}" "the resource folder ${WORK}/nowhere (set by --assets or the assets setting) does not exist" at)
if(NOT rc EQUAL 3 OR at EQUAL -1)
  message(FATAL_ERROR "a folder that does not exist: exit code ${rc}, expected 3 and its name:\n${err}")
endif()
expect_refused("an empty folder" ${WORK}/empty
  "bitfont/arial.png is missing from the resource folder ${WORK}/empty (set by --assets or the assets setting) (and ")
file(GLOB_RECURSE all RELATIVE ${RESOURCES} ${RESOURCES}/*)
foreach(rel IN LISTS all)
  if(NOT rel STREQUAL "audio/menu.mp3")
    get_filename_component(sub ${WORK}/partial/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${sub})
    file(CREATE_LINK ${RESOURCES}/${rel} ${WORK}/partial/${rel} SYMBOLIC)
  endif()
endforeach()
expect_refused("a folder without audio/menu.mp3" ${WORK}/partial
  "audio/menu.mp3 is missing from the resource folder ${WORK}/partial (set by --assets or the assets setting)\n")
file(REMOVE_RECURSE ${WORK}/partial)

# Installed under a prefix and run from another folder, without --assets.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix --component game
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
file(READ ${SCRIPT} text)
string(REPLACE "@RESOURCES@" "${WORK}/prefix/share/reefbite" text "${text}")
file(WRITE ${WORK}/installed.script "${text}")
run_game(rc err ${WORK}/prefix/games/reefbite --headless --seed 1 --docs ${WORK}/docs
  --score-server http://127.0.0.1:9 --ads-server http://127.0.0.1:9/adsmanager --script ${WORK}/installed.script)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game: exit code ${rc}\n${err}")
endif()
if(NOT EXISTS ${WORK}/elsewhere/installed.png)
  message(FATAL_ERROR "the installed game took no screenshot")
endif()
file(REMOVE_RECURSE ${WORK}/prefix)
