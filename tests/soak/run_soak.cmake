# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the soak player RUNS times on one documents folder, LEVELS levels won each time (every
# run after the first continues the saved game from the menu), then checks the record: no
# failure, a level won in every run, resident memory from the second level to the last
# growing by no more than MAX_GROWTH_KB.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/docs)
# A player who plays without a gamepad: loading goes to the menu, not to the key setup.
file(WRITE ${WORK}/docs/data.txt
  "{\"language\":\"en\",\"levelOpen\":1,\"levelCurrent\":0,\"totalScore\":0,\"lifeFish\":3,\"moveSpeed\":9,\"volumeMusic\":0.5,\"volumeSound\":1,\"isGamepad\":false}")
# Under AddressSanitizer freed memory waits in a quarantine before it is reused; a small one
# keeps resident memory about what the game holds, so growth means something.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:quarantine_size_mb=8:thread_local_quarantine_size_kb=64")
set(first_rss "")
set(last_rss "")
set(levels_seen "")
foreach(run RANGE 1 ${RUNS})
  math(EXPR seed "${run} * 7")
  execute_process(
    COMMAND ${SOAK} --headless --seed ${seed} --docs ${WORK}/docs --autoplay
      --soak-levels ${LEVELS} --soak-report ${WORK}/report${run}.json
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc
    ERROR_FILE ${WORK}/run${run}.log)
  if(NOT rc STREQUAL "0")
    file(READ ${WORK}/run${run}.log log)
    string(LENGTH "${log}" n)
    if(n GREATER 6000)
      math(EXPR from "${n} - 6000")
      string(SUBSTRING "${log}" ${from} -1 log)
    endif()
    message(FATAL_ERROR "soak run ${run}: exit code ${rc}\n${log}")
  endif()
  file(READ ${WORK}/report${run}.json report)
  string(JSON won GET "${report}" won)
  string(JSON n LENGTH "${report}" levels)
  if(won LESS 1)
    message(FATAL_ERROR "soak run ${run}: no level won")
  endif()
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last})
    string(JSON level GET "${report}" levels ${i} level)
    string(JSON rss GET "${report}" levels ${i} rssKb)
    string(JSON events GET "${report}" levels ${i} events)
    message(STATUS "run ${run} level ${level}: resident ${rss} kB, ${events}")
    list(APPEND levels_seen ${level})
  endforeach()
  # growth inside one process, from its second level on
  if(n GREATER 2)
    string(JSON a GET "${report}" levels 1 rssKb)
    string(JSON b GET "${report}" levels ${last} rssKb)
    math(EXPR growth "${b} - ${a}")
    string(JSON peak GET "${report}" peakKb)
    message(STATUS "run ${run}: resident grew ${growth} kB from its second level to its last, peak ${peak} kB")
    if(growth GREATER ${MAX_GROWTH_KB})
      message(FATAL_ERROR "soak run ${run}: resident memory grew ${growth} kB from level to level")
    endif()
  endif()
endforeach()
message(STATUS "levels played: ${levels_seen}")
