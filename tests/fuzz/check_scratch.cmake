# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a fuzz target with TMPDIR set to a folder of its own and fails when the run leaves
# anything behind in it (each run's scratch folder is its own to clean up at exit).
#   cmake -DBIN=... -DWORK=... -DINPUTS=... [-DFUZZ=ON] -P check_scratch.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(FUZZ)
  # Fuzzing from an empty corpus of its own: libFuzzer writes what it finds into the first
  # folder, which must not be the stored corpus.
  file(REMOVE_RECURSE ${WORK}-units)
  file(MAKE_DIRECTORY ${WORK}-units)
  set(args -runs=100 -max_total_time=60 ${WORK}-units)
else()
  set(args ${INPUTS})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK} ${BIN} ${args}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BIN} failed (${rc}): ${err}")
endif()
file(GLOB left ${WORK}/*)
if(left)
  message(FATAL_ERROR "the run left behind: ${left}")
endif()
file(REMOVE_RECURSE ${WORK} ${WORK}-units)
