# The lists scripts/check-layers reads beside the target graph, declared by
# the CMakeLists and written once every target exists.

# vantiro_widget_free(<target>...): the libraries that must never reach
# Qt Widgets, not even through what they link.
function(vantiro_widget_free)
  set_property(GLOBAL APPEND PROPERTY VANTIRO_WIDGET_FREE ${ARGN})
endfunction()

# vantiro_root_only(<target>...): the production bindings, which no library
# but the composition root (deskui_app) may link; programs (the tests) may.
function(vantiro_root_only)
  set_property(GLOBAL APPEND PROPERTY VANTIRO_ROOT_ONLY ${ARGN})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/project_targets.cmake)

# The C and C++ suffixes the checks read (scripts/cxx-suffixes).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/cxx-suffixes _vantiro_cxx_suffixes REGEX "^\\.")
list(TRANSFORM _vantiro_cxx_suffixes REPLACE "^\\." "")
list(JOIN _vantiro_cxx_suffixes "|" VANTIRO_CXX_SUFFIX_ALTERNATIVES)

# vantiro_write_layer_lists(): writes into the build folder the lists
# (widget-free libraries, whole programs, root-only bindings),
# the widget-free libraries' sources, one "target<TAB>path" a line (and
# "<TAB>source as written" for a relative one inside a generator
# expression, which CMake looks for in the library's folder), and
# Qt Widgets' header folder, so that the layer check also finds a widget
# header included by a widget-free library's own code; and the include
# folders (include_folders.txt): each library's own, and its sources',
# "use<TAB>library<TAB>folder<TAB>source or nothing", and the folders each
# library hands its users from within its own folders,
# "export<TAB>library<TAB>folder", so that the check finds a library that
# takes another's headers without linking it. A folder given by a generator
# expression is not listed.
function(vantiro_write_layer_lists)
  get_property(_widget_free GLOBAL PROPERTY VANTIRO_WIDGET_FREE)
  list(JOIN _widget_free "\n" _widget_free_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/widget_free_targets.txt "${_widget_free_lines}\n")
  get_property(_whole GLOBAL PROPERTY VANTIRO_WHOLE_PROGRAMS)
  list(JOIN _whole "\n" _whole_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/whole_program_targets.txt "${_whole_lines}\n")
  get_property(_root_only GLOBAL PROPERTY VANTIRO_ROOT_ONLY)
  list(JOIN _root_only "\n" _root_only_lines)
  file(WRITE ${CMAKE_BINARY_DIR}/root_only_targets.txt "${_root_only_lines}\n")
  set(_widget_free_sources "")
  foreach(_target IN LISTS _widget_free)
    get_target_property(_type ${_target} TYPE)
    get_target_property(_dir ${_target} SOURCE_DIR)
    if(_type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_sources ${_target} INTERFACE_SOURCES)
    else()
      get_target_property(_sources ${_target} SOURCES)
    endif()
    if(NOT _sources)
      continue()
    endif()
    foreach(_source IN LISTS _sources)
      # A source added under a condition ($<$<PLATFORM_ID:Windows>:foo.cpp>)
      # is the library's code wherever it is built, so each file the
      # expression names is read, whatever the condition says here. The
      # expression's other words (conditions, target names) are no sources.
      set(_conditional 0)
      if(_source MATCHES "[$<>]")
        string(REGEX MATCHALL "[^$<>:,;]+" _words "${_source}")
        list(FILTER _words INCLUDE REGEX "\\.(${VANTIRO_CXX_SUFFIX_ALTERNATIVES}|def)$")
        set(_conditional 1)
      else()
        set(_words "${_source}")
      endif()
      foreach(_word IN LISTS _words)
        cmake_path(ABSOLUTE_PATH _word BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _path)
        set(_written "")
        if(_conditional AND NOT IS_ABSOLUTE "${_word}")
          set(_written "\t${_word}")
        endif()
        string(APPEND _widget_free_sources "${_target}\t${_path}${_written}\n")
      endforeach()
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/widget_free_sources.txt "${_widget_free_sources}")
  _vantiro_write_include_folders()
  get_target_property(_widgets_includes Qt5::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  foreach(_include IN LISTS _widgets_includes)
    if(_include MATCHES "QtWidgets$")
      file(WRITE ${CMAKE_BINARY_DIR}/widgets_header_dir.txt "${_include}\n")
    endif()
  endforeach()
endfunction()

# Appends to _lines "<kind>\t<target>\t<folder>\t<source>\n" for each plain
# folder of `folders`, relative ones taken from `base`.
macro(_vantiro_include_lines kind target folders base source)
  foreach(_folder IN ITEMS ${folders})
    if(_folder MATCHES "[$<>]" OR _folder STREQUAL "")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _folder BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE _folder)
    string(REGEX REPLACE "(.)/$" "\\1" _folder "${_folder}")
    string(APPEND _lines "${kind}\t${target}\t${_folder}\t${source}\n")
  endforeach()
endmacro()

function(_vantiro_write_include_folders)
  vantiro_project_libraries(_libraries)
  set(_lines "")
  foreach(_target IN LISTS _libraries)
    get_target_property(_type ${_target} TYPE)
    get_target_property(_dir ${_target} SOURCE_DIR)
    get_target_property(_bin ${_target} BINARY_DIR)
    # What it hands on counts as its own only from within its folders:
    # another library's folder handed on is still that library's.
    get_target_property(_exports ${_target} INTERFACE_INCLUDE_DIRECTORIES)
    if(_exports)
      foreach(_export IN LISTS _exports)
        if(_export MATCHES "[$<>]")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH _export BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _export)
        cmake_path(IS_PREFIX _dir "${_export}" NORMALIZE _in_source)
        cmake_path(IS_PREFIX _bin "${_export}" NORMALIZE _in_binary)
        if(_in_source OR _in_binary)
          _vantiro_include_lines(export ${_target} "${_export}" ${_dir} "")
        endif()
      endforeach()
    endif()
    if(_type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(_uses ${_target} INCLUDE_DIRECTORIES)
    if(_uses)
      _vantiro_include_lines(use ${_target} "${_uses}" ${_dir} "")
    endif()
    get_target_property(_sources ${_target} SOURCES)
    if(NOT _sources)
      continue()
    endif()
    foreach(_source IN LISTS _sources)
      if(_source MATCHES "[$<>]")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _path)
      get_source_file_property(_source_uses ${_path} TARGET_DIRECTORY ${_target} INCLUDE_DIRECTORIES)
      if(_source_uses)
        _vantiro_include_lines(use ${_target} "${_source_uses}" ${_dir} ${_path})
      endif()
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/include_folders.txt "${_lines}")
endfunction()
