# SPDX-License-Identifier: GPL-3.0-or-later
# Per-generator CPack settings, read when cpack runs.

# Every time stamp in the packages and the archive is the last commit's (CPack takes
# SOURCE_DATE_EPOCH for the files' and the archives' times), unless the caller set one; a
# source tree without git history keeps the build's own times.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_REEFBITE_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
endif()
if(CPACK_GENERATOR STREQUAL "TGZ")
  # The portable archive: the game alone, unpacked into one folder.
  set(CPACK_COMPONENTS_ALL game portable)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The archive and the folder inside it have the same name.
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_REEFBITE_ARCHIVE_NAME})
  set(CPACK_ARCHIVE_FILE_NAME ${CPACK_REEFBITE_ARCHIVE_NAME})
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  # Each package depends on the libraries its program links, as dpkg-shlibdeps finds them.
  set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
  file(MAKE_DIRECTORY ${work}/debian)
  file(WRITE ${work}/debian/control "Source: reefbite\n\nPackage: reefbite\nArchitecture: any\n")
  foreach(component GAME SERVER)
    execute_process(COMMAND dpkg-shlibdeps -O -e${CPACK_REEFBITE_${component}_BINARY}
      WORKING_DIRECTORY ${work} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "shlibs:Depends=([^\n]+)")
      message(FATAL_ERROR "dpkg-shlibdeps ${CPACK_REEFBITE_${component}_BINARY} failed:\n${err}")
    endif()
    set(depends "${CMAKE_MATCH_1}")
    if(CPACK_REEFBITE_${component}_EXTRA_DEPENDS)
      string(APPEND depends ", ${CPACK_REEFBITE_${component}_EXTRA_DEPENDS}")
    endif()
    set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${depends}")
  endforeach()
endif()
