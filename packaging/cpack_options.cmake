# Per-generator CPack settings, read when cpack runs.
if(CPACK_GENERATOR STREQUAL "TGZ")
  # The portable archive: the game alone, unpacked into one folder.
  set(CPACK_COMPONENTS_ALL game)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The archive and the folder inside it have the same name.
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_REEFBITE_ARCHIVE_NAME})
  set(CPACK_ARCHIVE_FILE_NAME ${CPACK_REEFBITE_ARCHIVE_NAME})
endif()
