# SPDX-License-Identifier: GPL-3.0-or-later
# The browser build: the libraries come as static wasm archives from the prefix that
# scripts/web builds from Debian's sources (REEFBITE_WEB_PREFIX), under the target names the
# desktop build gets from pkg-config and CMake packages, so the rest of the tree is the same.
set(REEFBITE_WEB_PREFIX "$ENV{REEFBITE_WEB_PREFIX}" CACHE PATH "Static wasm libraries (scripts/web libs)")
if(NOT EXISTS "${REEFBITE_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No wasm libraries in '${REEFBITE_WEB_PREFIX}': run scripts/web libs")
endif()
set(p ${REEFBITE_WEB_PREFIX})

# By path: a -lSDL2_mixer would make emcc reach for its own download-only port.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${p}/include ${p}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE
  ${p}/lib/libSDL2_image.a ${p}/lib/libSDL2_ttf.a ${p}/lib/libSDL2_mixer.a
  ${p}/lib/libfreetype.a ${p}/lib/libSDL2.a)

add_library(box2d::box2d INTERFACE IMPORTED)
target_include_directories(box2d::box2d INTERFACE ${p}/include)
target_link_libraries(box2d::box2d INTERFACE ${p}/lib/libbox2d.a)

# Header-only, copied into the prefix by scripts/web.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${p}/include)

# No threads and no libcurl: HTTP goes through the browser.
add_library(Threads::Threads INTERFACE IMPORTED)
add_library(PkgConfig::CURL INTERFACE IMPORTED)

add_compile_options(-fexceptions)
add_link_options(-fexceptions)
