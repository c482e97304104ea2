# Run after a whole program's link (see whole_programs.cmake):
#   cmake -DPROGRAM=<file> -DNAME=<target> -DREADELF=<readelf>
#         -DPROJECT_SHARED=<list of file names, one a line> -P check_whole_program.cmake
# Fails, and removes the program so that the next build links it again,
# when the program needs one of the project's shared libraries: however its
# link named that library (under a generator expression, by a computed
# name, an alias or a path), the program is then no longer whole.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${PROJECT_SHARED}" _project)
execute_process(COMMAND "${READELF}" -d "${PROGRAM}" OUTPUT_VARIABLE _dynamic RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  file(REMOVE "${PROGRAM}")
  message(FATAL_ERROR "${NAME}: ${READELF} -d could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" _entries "${_dynamic}")
set(_found "")
foreach(_entry IN LISTS _entries)
  string(REGEX REPLACE ".*\\[([^]]*)\\]$" "\\1" _needed "${_entry}")
  cmake_path(GET _needed FILENAME _needed_name)
  if(_needed_name IN_LIST _project)
    list(APPEND _found "${_needed_name}")
  endif()
endforeach()
if(_found)
  file(REMOVE "${PROGRAM}")
  list(JOIN _found ", " _found)
  message(FATAL_ERROR "${NAME} is a whole program (vantiro_whole_program()), but its link made it need the "
    "project's shared library ${_found}: a project library linked under a generator expression (by a name "
    "it computes, an alias or the library's file) goes into the link as the shared library it also is. "
    "Link the library by its own name, without the expression (under if() where it holds for one "
    "platform only).")
endif()
