# SPDX-License-Identifier: GPL-3.0-or-later
# Plays SCRIPT with APP headless in a fresh WORK folder and checks the exit code is CODE.
# Extra flags for the app may sit next to the script in <name>.flags (one line).
file(REMOVE_RECURSE ${WORK}/docs)
file(MAKE_DIRECTORY ${WORK})
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(stem ${SCRIPT} NAME_WE)
set(extra)
if(EXISTS ${dir}/${stem}.flags)
  file(READ ${dir}/${stem}.flags text)
  string(STRIP "${text}" text)
  separate_arguments(extra UNIX_COMMAND "${text}")
endif()
execute_process(
  COMMAND ${APP} --headless --seed 1 --docs ${WORK}/docs ${extra} --script ${SCRIPT}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc)
if(NOT rc STREQUAL "${CODE}")
  message(FATAL_ERROR "${SCRIPT}: exit code ${rc}, expected ${CODE}")
endif()
