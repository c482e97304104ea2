# The deliverables (the host runner, the UI module, the updater) hold the
# project's code they run, so a copy of them works in any program folder:
# each links the objects of the project's libraries it needs, the very
# objects those libraries are built from (nothing compiles twice), and
# links only what lies outside the project (Qt, libcurl, ...). The tests
# keep linking the shared libraries.
#
# Loading the module's 20 shared libraries by their path cost every window
# process about 12 M instructions in the dynamic linker and 1.6-2.1 MB of
# memory, and a copied Update did not start at all without them
# (docs/performance.md, "Whole programs").

# vantiro_whole_program(<target> <library>...): <target> gets the objects of
# each named project library and of every project library they link, and
# their outside link dependencies. Resolved by vantiro_make_whole_programs()
# once every target exists. A target's property VANTIRO_WHOLE_LEAVE_OUT, a
# regular expression, leaves out the libraries' objects whose paths match
# (the target compiles its own in their place).
#
# Whatever its link said, the link keeps it whole: once linked, a program
# that needs a shared library of the project (a library named under a
# generator expression, by an alias or a path) fails its build.
function(vantiro_whole_program target)
  set_property(GLOBAL APPEND PROPERTY VANTIRO_WHOLE_PROGRAMS ${target})
  set_property(TARGET ${target} PROPERTY VANTIRO_WHOLE_LIBRARIES ${ARGN})
  set(_readelf "${CMAKE_READELF}")
  if(NOT _readelf)
    find_program(VANTIRO_READELF NAMES readelf llvm-readelf REQUIRED)
    set(_readelf "${VANTIRO_READELF}")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target} -DREADELF=${_readelf}
      -DPROJECT_SHARED=${_VANTIRO_WHOLE_SHARED_LIST} -P ${_VANTIRO_WHOLE_CHECK}
    VERBATIM)
endfunction()

# Whether <item> names a library built by this project from sources.
function(_vantiro_project_library item out)
  set(_is 0)
  if(TARGET ${item})
    get_target_property(_imported ${item} IMPORTED)
    get_target_property(_type ${item} TYPE)
    if(NOT _imported AND _type MATCHES "^(STATIC|SHARED|MODULE|OBJECT|INTERFACE)_LIBRARY$")
      set(_is 1)
    endif()
  endif()
  set(${out} ${_is} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/project_targets.cmake)
set(_VANTIRO_WHOLE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_whole_program.cmake)
set(_VANTIRO_WHOLE_SHARED_LIST ${CMAKE_BINARY_DIR}/project_shared_libraries.txt)

# Stops the configure run when an item <library> links is a library of the
# project under a generator expression: which objects a program takes is
# decided here, before any expression is evaluated, so that library would
# go into the program's link as the shared library it also is, and the
# program would no longer be whole. An item that names the library
# outright stops it here; one whose name the expression computes
# (mylib_$<LOWER_CASE:NAME>) is known only when the build files are
# generated, so the program also links a guard over each item under an
# expression (in _WHOLE_GUARDS), empty unless the item then comes out a
# library of the project, whose name _WHOLE_LIBRARY_NAMES matches: then the
# generate step fails on a target that does not exist, named for what
# happened.
function(_vantiro_whole_no_expression program library items)
  foreach(_item IN LISTS items)
    if(NOT _item MATCHES "\\$<")
      continue()
    endif()
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" _words "${_item}")
    foreach(_word IN LISTS _words)
      _vantiro_project_library("${_word}" _own)
      if(_own)
        message(FATAL_ERROR "${program} is a whole program (vantiro_whole_program()), but ${library} links "
          "the project library ${_word} under the generator expression ${_item}: its objects cannot be "
          "taken into ${program}, which would link it as a shared library. Link ${_word} without the "
          "expression (under if() where it holds for one platform only).")
      endif()
    endforeach()
    set(_stop "$<TARGET_PROPERTY:${program}-would-link-a-project-library-that-${library}-names-in-a-generator-expression,NAME>")
    list(APPEND _WHOLE_GUARDS "$<$<BOOL:$<FILTER:${_item},INCLUDE,${_WHOLE_LIBRARY_NAMES}>>:${_stop}>")
  endforeach()
  set(_WHOLE_GUARDS "${_WHOLE_GUARDS}" PARENT_SCOPE)
endfunction()

# Walks the link closure of <item>, collecting the project's libraries that
# compile objects in _WHOLE_LIBS, its header-only ones in _WHOLE_INTERFACES
# and everything else in _WHOLE_OUTSIDE (all in the caller's scope). With
# _program set, a project library linked under a generator expression stops
# the configure run, or the generate step (see _vantiro_whole_no_expression).
macro(_vantiro_whole_walk item)
  set(_walk_stack ${item})
  while(_walk_stack)
    list(POP_FRONT _walk_stack _walk_item)
    # Items linked from another folder come between ::@ markers.
    if(_walk_item MATCHES "^::@")
      continue()
    endif()
    if(TARGET ${_walk_item})
      get_target_property(_walk_alias ${_walk_item} ALIASED_TARGET)
      if(_walk_alias)
        set(_walk_item ${_walk_alias})
      endif()
    endif()
    _vantiro_project_library("${_walk_item}" _walk_own)
    if(NOT _walk_own)
      list(APPEND _WHOLE_OUTSIDE "${_walk_item}")
      continue()
    endif()
    if(_walk_item IN_LIST _WHOLE_LIBS OR _walk_item IN_LIST _WHOLE_INTERFACES)
      continue()
    endif()
    get_target_property(_walk_type ${_walk_item} TYPE)
    if(_walk_type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND _WHOLE_INTERFACES ${_walk_item})
      get_target_property(_walk_next ${_walk_item} INTERFACE_LINK_LIBRARIES)
    else()
      list(APPEND _WHOLE_LIBS ${_walk_item})
      # What its own objects link, privately too.
      get_target_property(_walk_next ${_walk_item} LINK_LIBRARIES)
    endif()
    if(_walk_next AND _program)
      _vantiro_whole_no_expression(${_program} ${_walk_item} "${_walk_next}")
    endif()
    if(_walk_next)
      list(APPEND _walk_stack ${_walk_next})
    endif()
  endwhile()
endmacro()

# vantiro_project_shared_libraries(<out> <library>...): the file names of
# the project's shared libraries in the link closure of the named ones, as
# generator expressions, for a program that tells their code from the rest
# by the names of the objects it has loaded.
function(vantiro_project_shared_libraries out)
  set(_program "")
  set(_WHOLE_LIBS "")
  set(_WHOLE_INTERFACES "")
  set(_WHOLE_OUTSIDE "")
  foreach(_root IN LISTS ARGN)
    _vantiro_whole_walk(${_root})
  endforeach()
  set(_names "")
  foreach(_lib IN LISTS _WHOLE_LIBS)
    get_target_property(_type ${_lib} TYPE)
    if(_type STREQUAL "SHARED_LIBRARY")
      list(APPEND _names "$<TARGET_FILE_NAME:${_lib}>")
    endif()
  endforeach()
  set(${out} "${_names}" PARENT_SCOPE)
endfunction()

function(vantiro_make_whole_programs)
  # What an item under an expression must not come out as: the name of a
  # library of the project, whole.
  vantiro_project_libraries(_names)
  # What a whole program must not need once linked, whatever its link said:
  # the file of a shared library of the project, one a line.
  set(_shared_files "")
  foreach(_lib IN LISTS _names)
    get_target_property(_type ${_lib} TYPE)
    if(_type STREQUAL "SHARED_LIBRARY")
      string(APPEND _shared_files "$<TARGET_FILE_NAME:${_lib}>\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${_VANTIRO_WHOLE_SHARED_LIST} CONTENT "${_shared_files}")
  list(TRANSFORM _names REPLACE "([.+])" "\\\\\\1")
  list(JOIN _names "|" _names)
  set(_WHOLE_LIBRARY_NAMES "^(${_names})$")
  get_property(_programs GLOBAL PROPERTY VANTIRO_WHOLE_PROGRAMS)
  foreach(_program IN LISTS _programs)
    set(_WHOLE_LIBS "")
    set(_WHOLE_INTERFACES "")
    set(_WHOLE_OUTSIDE "")
    set(_WHOLE_GUARDS "")
    # The program's own links count as much as its libraries'.
    get_target_property(_own ${_program} LINK_LIBRARIES)
    if(_own)
      _vantiro_whole_no_expression(${_program} ${_program} "${_own}")
    endif()
    get_target_property(_roots ${_program} VANTIRO_WHOLE_LIBRARIES)
    foreach(_root IN LISTS _roots)
      _vantiro_whole_walk(${_root})
    endforeach()
    list(REMOVE_DUPLICATES _WHOLE_OUTSIDE)
    get_target_property(_leave_out ${_program} VANTIRO_WHOLE_LEAVE_OUT)
    foreach(_lib IN LISTS _WHOLE_LIBS)
      if(_leave_out)
        target_sources(${_program} PRIVATE $<FILTER:$<TARGET_OBJECTS:${_lib}>,EXCLUDE,${_leave_out}>)
      else()
        target_sources(${_program} PRIVATE $<TARGET_OBJECTS:${_lib}>)
      endif()
    endforeach()
    # The program's own sources include the libraries' headers.
    foreach(_lib IN LISTS _WHOLE_LIBS _WHOLE_INTERFACES)
      target_include_directories(${_program} PRIVATE $<TARGET_PROPERTY:${_lib},INTERFACE_INCLUDE_DIRECTORIES>)
      target_compile_definitions(${_program} PRIVATE $<TARGET_PROPERTY:${_lib},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_link_libraries(${_program} PRIVATE ${_WHOLE_OUTSIDE} ${_WHOLE_GUARDS})
    set_property(TARGET ${_program} PROPERTY VANTIRO_WHOLE_OBJECTS_OF ${_WHOLE_LIBS})
  endforeach()
endfunction()
