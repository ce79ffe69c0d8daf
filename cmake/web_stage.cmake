# SPDX-License-Identifier: GPL-3.0-or-later
# Before the browser build links: sorts the generated resources into the folders its
# packages are made from, under OUT (hard links where the file system allows, else copies).
#   base/   what the first screen needs: the 1x pictures, sounds, fonts and data
#   art2x/  the twice-size pictures, fetched only by a page drawn at 1.5 times or more
#   music/  the tunes, fetched once the game runs: the browser's set (web/ in the resources,
#           at a lower rate) where it has one
# The frames that the atlases carry stay out: with atlases on, the game draws them from the
# atlas pages and never opens their own files (those are kept for the desktop tests and
# the contact sheets).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(STRINGS ${MANIFEST} lines)
set(music)
set(framed)
foreach(line IN LISTS lines)
  if(line MATCHES "^music[^ \t]*[ \t]+([^ \t]+)")
    list(APPEND music ${CMAKE_MATCH_1})
  elseif(line MATCHES "^[A-Za-z0-9_-]+[ \t]+([^ \t]+)[ \t]+[0-9]+x[0-9]+[ \t]+atlas/")
    list(APPEND framed ${CMAKE_MATCH_1})
  endif()
endforeach()
file(GLOB_RECURSE files RELATIVE ${RESOURCES} ${RESOURCES}/*)
foreach(f IN LISTS files)
  set(from ${RESOURCES}/${f})
  if(f MATCHES "^web/")
    continue()
  elseif(f IN_LIST music)
    set(to music)
    if(EXISTS ${RESOURCES}/web/${f})
      set(from ${RESOURCES}/web/${f})
    endif()
  elseif(f MATCHES "@2x\\.[a-z]+$")
    set(to art2x)
  elseif(f IN_LIST framed)
    continue()
  else()
    set(to base)
  endif()
  get_filename_component(dir ${OUT}/${to}/${f} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${from} ${OUT}/${to}/${f} COPY_ON_ERROR)
endforeach()
