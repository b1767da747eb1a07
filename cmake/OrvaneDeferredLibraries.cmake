# orv_defer_libraries(<target> GROUP <name> PURPOSE <text>
#                     LIBRARIES <shared library file>... CALLERS <static library>...)
#
# Links <target> to the functions that the CALLERS' code calls in LIBRARIES
# through stubs instead of the libraries themselves, so that the process
# maps those libraries only when one of their functions is first called
# (platform/DeferredLibraries.h). The stubs are made at build time from the
# callers' undefined symbols; the libraries stay on the link line for the
# other users of those targets, and --as-needed drops them from <target>,
# whose references the stubs answer first. A function that is data, not
# code, in those libraries cannot be deferred and fails the build.
#
# PURPOSE names the libraries in the message a process prints when they
# cannot be loaded ("the user interface libraries").
function(orv_defer_libraries target)
  cmake_parse_arguments(ARG "" "GROUP;PURPOSE" "LIBRARIES;CALLERS" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/deferred)
  set(stubs ${out_dir}/${ARG_GROUP}Stubs.S)
  set(table ${out_dir}/${ARG_GROUP}Group.cpp)
  set(params ${out_dir}/${ARG_GROUP}.params.cmake)
  set(archives)
  foreach(caller IN LISTS ARG_CALLERS)
    list(APPEND archives "$<TARGET_FILE:${caller}>")
  endforeach()
  list(JOIN archives ";" archive_list)
  list(JOIN ARG_LIBRARIES ";" library_list)
  file(GENERATE OUTPUT ${params} CONTENT
"set(GROUP \"${ARG_GROUP}\")
set(PURPOSE \"${ARG_PURPOSE}\")
set(ARCHIVES \"${archive_list}\")
set(LIBRARIES \"${library_list}\")
set(NM \"${CMAKE_NM}\")
set(READELF \"${CMAKE_READELF}\")
set(OUT_STUBS \"${stubs}\")
set(OUT_TABLE \"${table}\")
")
  set(script ${PROJECT_SOURCE_DIR}/cmake/GenerateDeferredStubs.cmake)
  add_custom_command(OUTPUT ${stubs} ${table}
    COMMAND ${CMAKE_COMMAND} -DPARAMS=${params} -P ${script}
    DEPENDS ${script} ${params} ${ARG_CALLERS}
    COMMENT "Making the stubs of ${ARG_PURPOSE} for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stubs} ${table})
  target_link_options(${target} PRIVATE -Wl,--as-needed)
endfunction()
