# SPDX-License-Identifier: GPL-3.0-or-later
# Plays LEVEL with APP headless, the autopilot steering, with SEED, through SCRIPT, in a fresh
# WORK folder (a first start: no saved game, no key map). The script's exit code is the
# verdict; the game's log is kept beside it, and its last lines shown when the level is lost.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${APP} --headless --seed ${SEED} --level ${LEVEL} --autoplay --docs ${WORK}/docs --script ${SCRIPT}
  WORKING_DIRECTORY ${WORK}
  OUTPUT_FILE ${WORK}/log.txt
  ERROR_FILE ${WORK}/log.txt
  RESULT_VARIABLE rc)
if(NOT rc STREQUAL "0")
  file(STRINGS ${WORK}/log.txt lines REGEX "autopilot: course|expect|until|failed|error")
  list(LENGTH lines n)
  if(n GREATER 40)
    math(EXPR from "${n} - 40")
    list(SUBLIST lines ${from} 40 lines)
  endif()
  list(JOIN lines "\n" text)
  message(FATAL_ERROR "level ${LEVEL} (seed ${SEED}) not won: exit code ${rc}\n${text}\n(whole log: ${WORK}/log.txt)")
endif()
