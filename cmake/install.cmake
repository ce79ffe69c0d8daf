# SPDX-License-Identifier: GPL-3.0-or-later
# Install rules and packages.
#
#   cmake --install build --prefix DIR        the game, its resources, the server, docs
#   (cd build && cpack -G DEB)                reefbite_<v>_<arch>.deb, reefbite-server_<v>_<arch>.deb
#   (cd build && cpack -G TGZ)                reefbite-<v>-Linux.tar.gz, the portable game
#
# Components: "game" (the reefbite package and the archive) and "server" (reefbite-server).
# The game finds its resources from its own place (games/../share/reefbite), so the same
# layout works under /usr, under any prefix and wherever the archive is unpacked.

set(REEFBITE_APP_ID example.reefbite.Reefbite)
set(pkg_dir ${PROJECT_SOURCE_DIR}/packaging)
set(gen_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${gen_dir})

find_program(GZIP_PROGRAM gzip REQUIRED)
# Debian wants man pages and changelogs compressed without a name or a time stamp.
function(reefbite_gzip src out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${GZIP_PROGRAM} -9nc ${src} > ${out}
    DEPENDS ${src}
    VERBATIM)
endfunction()

# The web address and the store screenshots under it only when the build names one: an
# address that leads nowhere fails every check that follows it.
set(METAINFO_WEB "")
if(REEFBITE_HOMEPAGE_URL)
  set(shot_size "width=\"1280\" height=\"720\"")
  string(CONCAT METAINFO_WEB
    "  <url type=\"homepage\">${REEFBITE_HOMEPAGE_URL}</url>\n"
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The main menu</caption>\n"
    "      <image type=\"source\" ${shot_size}>${REEFBITE_HOMEPAGE_URL}/screenshots/menu.png</image>\n"
    "    </screenshot>\n"
    "    <screenshot>\n"
    "      <caption>Eating smaller fish in the first level</caption>\n"
    "      <image type=\"source\" ${shot_size}>${REEFBITE_HOMEPAGE_URL}/screenshots/level.png</image>\n"
    "    </screenshot>\n"
    "    <screenshot>\n"
    "      <caption>The ocean map of the levels</caption>\n"
    "      <image type=\"source\" ${shot_size}>${REEFBITE_HOMEPAGE_URL}/screenshots/map.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(${pkg_dir}/${REEFBITE_APP_ID}.metainfo.xml.in ${gen_dir}/${REEFBITE_APP_ID}.metainfo.xml @ONLY)
foreach(PKG reefbite reefbite-server)
  configure_file(${pkg_dir}/changelog.in ${gen_dir}/${PKG}/changelog @ONLY)
  reefbite_gzip(${gen_dir}/${PKG}/changelog ${gen_dir}/${PKG}/changelog.gz)
endforeach()
# The manual pages carry the version in their title line.
foreach(page reefbite.6 reefbite-server.8)
  configure_file(${pkg_dir}/man/${page} ${gen_dir}/man/${page} @ONLY)
  reefbite_gzip(${gen_dir}/man/${page} ${gen_dir}/${page}.gz)
endforeach()
# The release notes, for players.
reefbite_gzip(${PROJECT_SOURCE_DIR}/NEWS ${gen_dir}/NEWS.gz)

set(pkg_outputs ${gen_dir}/reefbite/changelog.gz ${gen_dir}/reefbite-server/changelog.gz
  ${gen_dir}/reefbite.6.gz ${gen_dir}/reefbite-server.8.gz ${gen_dir}/NEWS.gz)

# ---------------------------------------------------------------- the game
if(TARGET reefbite)
  # The store screenshots, taken by the headless driver from the game just built.
  set(shots ${PROJECT_BINARY_DIR}/screenshots)
  add_custom_command(OUTPUT ${shots}/menu.png ${shots}/map.png ${shots}/level.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${shots}
    COMMAND ${CMAKE_COMMAND} -DAPP=$<TARGET_FILE:reefbite> -DSRC=${pkg_dir} -DOUT=${shots}
            -P ${pkg_dir}/screenshots.cmake
    DEPENDS reefbite assets ${pkg_dir}/screenshots.cmake ${pkg_dir}/screenshots_menu.script
            ${pkg_dir}/screenshots_level.script
    COMMENT "Taking the store screenshots"
    VERBATIM)
  add_custom_target(packaging_files ALL DEPENDS ${pkg_outputs} ${shots}/menu.png)

  install(TARGETS reefbite RUNTIME DESTINATION games COMPONENT game)
  install(DIRECTORY ${REEFBITE_RESOURCE_DIR}/ DESTINATION share/reefbite COMPONENT game
          PATTERN web EXCLUDE)  # the browser's own set
  foreach(size 16 32 48 64 128 256 512)
    install(FILES ${REEFBITE_RESOURCE_DIR}/images/icon_${size}.png
      DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME reefbite.png COMPONENT game)
  endforeach()
  install(FILES ${pkg_dir}/${REEFBITE_APP_ID}.desktop DESTINATION share/applications COMPONENT game)
  install(FILES ${gen_dir}/${REEFBITE_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT game)
  install(FILES ${gen_dir}/reefbite.6.gz DESTINATION share/man/man6 COMPONENT game)
  install(FILES ${pkg_dir}/copyright ${gen_dir}/reefbite/changelog.gz ${gen_dir}/NEWS.gz ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION share/doc/reefbite COMPONENT game)
  install(FILES ${shots}/menu.png ${shots}/map.png ${shots}/level.png
    DESTINATION share/doc/reefbite/screenshots COMPONENT game)
  # The portable archive's own entry: reefbite-<v>-linux-<arch>/reefbite, a link to the
  # program (which finds its resources from where the link leads). Archive only.
  install(CODE "file(CREATE_LINK games/reefbite \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/reefbite SYMBOLIC)"
    COMPONENT portable EXCLUDE_FROM_ALL)
  # The licence text beside it: the Debian package points at base-files' copy instead.
  install(FILES ${PROJECT_SOURCE_DIR}/COPYING DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
else()
  add_custom_target(packaging_files ALL DEPENDS ${pkg_outputs})
endif()

# ---------------------------------------------------------------- the server
if(TARGET reefbite-server)
  install(TARGETS reefbite-server RUNTIME DESTINATION sbin COMPONENT server)
  # The unit names the program where this install puts it (/usr/sbin in the package): written
  # when the install runs, as the prefix is only known then.
  install(CODE "set(SBINDIR \${CMAKE_INSTALL_PREFIX}/sbin)
    configure_file(${pkg_dir}/server/reefbite-server.service.in ${gen_dir}/reefbite-server.service @ONLY)"
    COMPONENT server)
  install(FILES ${gen_dir}/reefbite-server.service DESTINATION lib/systemd/system COMPONENT server)
  # Templates of the settings: the package's postinst copies them into /etc/reefbite-server
  # once, and never over what the operator wrote.
  install(FILES ${pkg_dir}/server/server.json ${pkg_dir}/server/environment
    DESTINATION share/reefbite-server COMPONENT server)
  install(FILES ${gen_dir}/reefbite-server.8.gz DESTINATION share/man/man8 COMPONENT server)
  install(FILES ${pkg_dir}/copyright ${gen_dir}/reefbite-server/changelog.gz
    DESTINATION share/doc/reefbite-server COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/server/README.md DESTINATION share/doc/reefbite-server COMPONENT server)
endif()

# ---------------------------------------------------------------- packages
set(CPACK_PACKAGE_NAME reefbite)
set(CPACK_PACKAGE_VENDOR "The Reefbite developers")
set(CPACK_PACKAGE_CONTACT "The Reefbite developers <maintainers@reefbite.example>")
if(REEFBITE_HOMEPAGE_URL)
  set(CPACK_PACKAGE_HOMEPAGE_URL ${REEFBITE_HOMEPAGE_URL})
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${REEFBITE_HOMEPAGE_URL})
endif()
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_COMPONENT_GAME_DISPLAY_NAME "Reefbite")
set(CPACK_COMPONENT_SERVER_DISPLAY_NAME "Reefbite score server")

# Debian: one package per component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Runtime-library dependencies come from dpkg-shlibdeps on the two programs (in
# packaging/cpack_options.cmake): CPack's own scan would run `file` on every resource.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_REEFBITE_GAME_BINARY ${PROJECT_BINARY_DIR}/game/reefbite)
set(CPACK_REEFBITE_SERVER_BINARY ${PROJECT_BINARY_DIR}/server/reefbite-server)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME reefbite)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The on-screen keyboard and the name box draw with DejaVu Sans from the system.
set(CPACK_REEFBITE_GAME_EXTRA_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_GAME_DESCRIPTION "arcade game where a small fish eats smaller fish to grow
A small fish swims through 44 underwater levels and eats the fish smaller than
itself to grow, while bigger fish, sharks and angels hunt it. Played by mouse,
touch, keyboard, gamepad or TV remote, in English or Vietnamese, with daily,
weekly and all-time leaderboards on a score server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME reefbite-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION games)
# useradd and groupadd for the service's user, besides the libraries.
set(CPACK_REEFBITE_SERVER_EXTRA_DEPENDS passwd)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "score server for the Reefbite game
Serves the daily, weekly and all-time best scores of Reefbite, takes score
uploads and hands out the ads configuration, keeping the scores in SQLite.
Runs as the systemd service reefbite-server under its own system user.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${pkg_dir}/server/postinst ${pkg_dir}/server/prerm ${pkg_dir}/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

# The portable archive holds the game only, in one folder that runs from wherever it is
# unpacked; the generator-specific settings are in packaging/cpack_options.cmake.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_REEFBITE_ARCHIVE_NAME "reefbite-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PROJECT_CONFIG_FILE ${pkg_dir}/cpack_options.cmake)
# Where cpack finds the last commit's time, for SOURCE_DATE_EPOCH.
set(CPACK_REEFBITE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_GENERATOR DEB TGZ)
include(CPack)
