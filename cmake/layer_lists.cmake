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
# header included by a widget-free library's own code.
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
  get_target_property(_widgets_includes Qt5::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  foreach(_include IN LISTS _widgets_includes)
    if(_include MATCHES "QtWidgets$")
      file(WRITE ${CMAKE_BINARY_DIR}/widgets_header_dir.txt "${_include}\n")
    endif()
  endforeach()
endfunction()
