# Per-generator CPack settings, read when cpack runs.
if(CPACK_GENERATOR STREQUAL "TGZ")
  # The portable archive: the game alone, unpacked into one folder.
  set(CPACK_COMPONENTS_ALL game)
  set(CPACK_ARCHIVE_FILE_NAME "reefbite-${CPACK_PACKAGE_VERSION}-linux-${CPACK_SYSTEM_PROCESSOR}")
endif()
