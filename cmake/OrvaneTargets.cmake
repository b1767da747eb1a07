# Helpers shared by every folder's CMakeLists.txt.

set(ORV_WARNINGS -Wall -Wextra -Wconversion -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Members named like constructor parameters are a deliberate habit here.
  list(APPEND ORV_WARNINGS -Wshadow=local)
else()
  list(APPEND ORV_WARNINGS -Wshadow-uncaptured-local)
endif()

# Extra compile options for the test executables' own sources only (the
# code under test keeps the build's flags): the sanitizer build compiles
# them unoptimised, where GoogleTest's templates cost three times less.
set(ORV_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options for the tests' own sources")

# orv_add_library(<name> DIRS <dir>... [DEPS <target>...] [PRIVATE_DEPS <target>...])
# A static library of every .cpp file in the listed folders (relative to the
# project root). Without sources it is an interface library, so that later
# folders can already name it.
function(orv_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# orv_add_test_dir(<dir> LIBS <target>... [SUBDIRS <sub>...] [LABELS <label>...]
#                  [FAIL_ON <regex>])
# One GoogleTest executable per test folder: tests/<dir>/*.cpp, and those of
# its listed sub-folders (which mirror the layers of the code), become
# test_<dir with / replaced by _>. Tests are discovered when ctest runs; a
# test whose output matches FAIL_ON fails even when it passed.
function(orv_add_test_dir dir)
  cmake_parse_arguments(ARG "" "FAIL_ON" "LIBS;LABELS;SUBDIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB sub_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${sub}/*.cpp)
    list(APPEND sources ${sub_sources})
  endforeach()
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" exe "test_${dir}")
  add_executable(${exe} ${sources})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${exe} PRIVATE ${ORV_WARNINGS} ${ORV_TEST_COMPILE_OPTIONS})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS} orv_test_support GTest::gmock GTest::gtest_main)
  # One variable per property: a list value would not survive the hand-over
  # to the discovered tests, which splits it into separate arguments.
  set(props ENVIRONMENT "ORVANE_BUILD_DIR=${CMAKE_BINARY_DIR}"
    ENVIRONMENT_MODIFICATION "ORVANE_SHARED_DATA=set:${ORV_SHARE_DIR}")
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  # Window tests share one display: its pointer, keyboard focus and the keys
  # held down. They run one at a time, never beside each other.
  if("gui" IN_LIST ARG_LABELS)
    list(APPEND props RESOURCE_LOCK display)
  endif()
  if(ARG_FAIL_ON)
    list(APPEND props FAIL_REGULAR_EXPRESSION "${ARG_FAIL_ON}")
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES ${props})
endfunction()

# orv_add_bench(<name> SOURCES <file>... LIBS <target>...)
function(orv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${ORV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# orv_add_fuzzer(<name> SOURCES <file>... LIBS <target>...)
function(orv_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers ${name})
endfunction()
