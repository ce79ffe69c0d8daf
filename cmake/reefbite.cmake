# SPDX-License-Identifier: GPL-3.0-or-later
# Small helpers shared by the CMake files of the tree.

# reefbite_glob_library(NAME <target> DIRS <dir>... [LIBS <lib>...])
# A static library of every .cpp under the given folders (relative to the current source
# folder). New files are picked up at the next build without editing a CMake file.
function(reefbite_glob_library)
  cmake_parse_arguments(ARG "" "NAME" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
  else()
    add_library(${ARG_NAME} INTERFACE)
  endif()
  get_target_property(kind ${ARG_NAME} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_LIBS})
  else()
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# reefbite_glob_tests(LIBS <lib>...)
# One GoogleTest executable per test_*.cpp in the current source folder, each registered
# with CTest test by test as <area>_<file>.<suite>.<test> (game_test_lib_string.SplitBySub.Dots), so
# `ctest -R lib_string` runs one file's tests and `ctest -R SplitBySub` one suite.
function(reefbite_glob_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(target ${area}_${stem})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    # The test code itself needs no -O2: -Og keeps it debuggable and compiles in two thirds
    # of the time (the code under test keeps the build type's flags).
    if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Og)
    endif()
    target_compile_definitions(${target} PRIVATE
      REEFBITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      REEFBITE_BINARY_DIR="${PROJECT_BINARY_DIR}"
      REEFBITE_RESOURCE_DIR="${REEFBITE_RESOURCE_DIR}")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${target}."
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy\;SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()
