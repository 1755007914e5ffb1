# Project helpers shared by every CMakeLists.txt of the tree.

# Adds every immediate subfolder of DIR (relative to the current source dir)
# that has a CMakeLists.txt, in name order. Folders pick up new modules
# without a central list to edit.
function(velmoran_add_subdirs dir)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(EXISTS ${base}/CMakeLists.txt AND NOT dir STREQUAL ".")
    add_subdirectory(${base} ${CMAKE_CURRENT_BINARY_DIR}/${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${base}/${child})
      if(EXISTS ${base}/${child}/CMakeLists.txt)
        add_subdirectory(${base}/${child} ${CMAKE_CURRENT_BINARY_DIR}/${dir}/${child})
      else()
        velmoran_add_subdirs(${dir}/${child})
      endif()
    endif()
  endforeach()
endfunction()

# velmoran_library(NAME [WORLD_MODULE] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose include root is src/ (and libs/ for the shared libraries),
# so headers are included as "core/ecs/world.h", "modules/tiled/map.h".
# WORLD_MODULE marks the library holding a feature module's module.cpp; the
# server's composition root (src/server) links every library so marked.
function(velmoran_library name)
  cmake_parse_arguments(L "WORLD_MODULE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/libs ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  if(L_WORLD_MODULE)
    set_property(GLOBAL APPEND PROPERTY VELMORAN_WORLD_MODULE_LIBS ${name})
  endif()
endfunction()

# Links every WORLD_MODULE library into TARGET once the whole tree is read, so
# the order in which folders are added does not matter.
function(velmoran_link_world_modules target)
  # A deferred call reads its arguments when it runs, so the name goes in as text now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _velmoran_link_world_modules [[${target}]])")
endfunction()
function(_velmoran_link_world_modules target)
  get_property(libs GLOBAL PROPERTY VELMORAN_WORLD_MODULE_LIBS)
  target_link_libraries(${target} PUBLIC ${libs})
endfunction()

# Tests and benchmarks keep line tables only (file and line in backtraces and
# sanitizer reports, no variable locations): a quarter less compile time.
set(VELMORAN_TEST_DEBUG_INFO $<$<CONFIG:RelWithDebInfo>:-g1>)
# The tests' own code is not optimized: the code under test comes from the
# libraries, built as configured, and -O0 takes about a quarter less time than
# -O1 (a third less than -O2) on a test file. Benchmarks keep the configured
# optimization.
set(VELMORAN_TEST_FLAGS ${VELMORAN_TEST_DEBUG_INFO} $<$<CONFIG:RelWithDebInfo,Release>:-O0>)

# GoogleTest, gmock, fmt and the standard headers the tests share, compiled
# once into a precompiled header that every test binary reuses. Off by
# default: with each test target compiled as one unity file, loading the
# large precompiled header costs more than parsing those headers (a clean
# build's test objects took 22.6 CPU-min with it, 15.6 without).
option(VELMORAN_TEST_PCH "Precompile the headers the tests share" OFF)
function(_velmoran_test_pch)
  if(TARGET velmoran_test_pch)
    return()
  endif()
  # An executable like the tests, so that the header is compiled with their
  # flags (-fPIE, not the libraries' -fPIC).
  add_executable(velmoran_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_compile_options(velmoran_test_pch PRIVATE ${VELMORAN_TEST_FLAGS})
  target_link_libraries(velmoran_test_pch PRIVATE GTest::gmock GTest::gtest fmt::fmt)
  target_precompile_headers(velmoran_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <fmt/format.h>
    <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <string> <string_view> <tuple>
    <unordered_map> <utility> <variant> <vector>)
endfunction()

# The CTest labels of a test executable: the area of each of its sources,
# from the folder under tests/ it sits in: tests/modules/<module>/...,
# tests/core/<part>/..., tests/tools/<tool>/... and tests/libs/<lib>/... give
# the second folder's name, any other tests/<area>/... the first's. An
# executable that holds the tests of several modules carries each one's label.
function(_velmoran_test_areas out)
  set(areas)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/tests" "${path}")
    string(REPLACE "/" ";" parts "${relative}")
    list(LENGTH parts depth)
    list(GET parts 0 top)
    if(depth LESS 2 OR top STREQUAL "..")
      continue()
    endif()
    if(depth GREATER 2 AND top MATCHES "^(modules|core|tools|libs)$")
      list(GET parts 1 area)
    else()
      set(area "${top}")
    endif()
    list(APPEND areas "${area}")
  endforeach()
  list(REMOVE_DUPLICATES areas)
  set(${out} "${areas}" PARENT_SCOPE)
endfunction()

# velmoran_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
# One GoogleTest binary registered with CTest; it runs from tests/ so fixtures
# are found as "fixtures/...". Its labels are its sources' areas (above) and
# LABELS.
function(velmoran_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/libs ${PROJECT_SOURCE_DIR}/tests)
  # fmt for every test, so that all of them match the shared precompiled header.
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main fmt::fmt)
  target_compile_options(${name} PRIVATE ${VELMORAN_TEST_FLAGS})
  if(VELMORAN_TEST_PCH)
    _velmoran_test_pch()
    target_precompile_headers(${name} REUSE_FROM velmoran_test_pch)
  endif()
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests)
  _velmoran_test_areas(areas ${T_SOURCES})
  set(labels ${areas} ${T_LABELS})
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# velmoran_lay_out_hot_functions(TARGET): with lld, the functions a tick runs
# lie side by side in TARGET's code, in the order of src/app/hot-functions.txt
# (tools/hot-functions): a tick that starts with cold caches then fetches
# fewer than half as many code pages. Names the code no longer has are
# skipped quietly.
function(velmoran_lay_out_hot_functions target)
  if(VELMORAN_HOT_FUNCTIONS)
    target_link_options(${target} PRIVATE "LINKER:--symbol-ordering-file=${VELMORAN_HOT_FUNCTIONS}"
                        "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VELMORAN_HOT_FUNCTIONS})
  endif()
endfunction()

# velmoran_bench(NAME SOURCES ... [LIBS ...]): a Google Benchmark binary, not run by
# CTest and not part of the default build (the tests do not need it): the target
# velmoran_benchmarks (`make bench`) builds every one.
function(velmoran_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET velmoran_benchmarks)
    add_custom_target(velmoran_benchmarks)
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  add_dependencies(velmoran_benchmarks ${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/libs)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
  target_compile_options(${name} PRIVATE ${VELMORAN_TEST_DEBUG_INFO})
endfunction()
