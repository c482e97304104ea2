# What a clean build of the tree costs, cut where it was measured to pay.
#
# Unity builds: a translation unit here is mostly the standard library's and
# Qt's headers (of some 100,000 lines a source compiles, its own are a few
# thousand), parsed again for every source, and the same inline code of
# those headers is compiled again in each. A library with several sources
# compiles them in batches instead, each batch one translation unit. A
# source whose file-local names (an anonymous namespace, a static helper)
# or macros would meet another source's in a batch is compiled on its own:
# it is listed below. A build that fails with a redefinition, or a call that
# now reaches another file's helper, means a source to add to that list.
# CMake already keeps apart a source with compile options or definitions of
# its own.
#
# Linker: lld, where the compiler can use it, links a test program with its
# debug information in a third of the CPU time of the default linker, and
# most programs here are tests that link the whole UI. One thread each: a
# build links many programs at once, and lld's threads cost a quarter more
# CPU time than one thread for the same link.
#
# Precompiled headers were measured too and did not pay: GCC's precompiled
# Qt and standard headers are some 150 MB, and loading them cost as much CPU
# time as parsing the headers did.

option(VANTIRO_UNITY_BUILD "Compile the sources of each library in batches" ON)
set(VANTIRO_UNITY_BATCH_SIZE 16 CACHE STRING "Sources in one batch of a unity build")

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VANTIRO_HAVE_LLD)
if(VANTIRO_HAVE_LLD)
  add_link_options(-fuse-ld=lld LINKER:--threads=1)
endif()

# Compiled on their own, relative to the top folder.
set(_vantiro_unity_apart
  # X11's headers define None, Bool, KeyPress and more as macros.
  src/desktop/widgets/x11_key_repeat.cpp
  # The same file-local helper as another source of the library.
  src/bridge/brisko_impl.cpp
  src/desktop/widgets/asset_pixmap.cpp
  src/desktop/widgets/device_detail_panel.cpp
  src/desktop/widgets/device_list_panel.cpp
  src/desktop/widgets/device_row_delegate.cpp
  src/desktop/widgets/file_manager_view.cpp
  src/desktop/widgets/remote_toolbar.cpp
  src/models/account/ab_model.cpp
  src/models/account/user_info_item.cpp
  src/models/files/file_directory.cpp
  src/models/files/job_list_model.cpp
  src/models/home/app_info.cpp
  src/models/incoming/server_model.cpp
  src/models/input/input_model.cpp
  src/models/session/ffi_model.cpp
  src/updater/staged_move.cpp
  standin/core/ops_forward.cpp
  standin/core/ops_main.cpp
  standin/core/ops_peers.cpp
  standin/core/sim_clients.cpp
  # The one object a build one version on compiles on its own
  # (deskui_next_version, src/host).
  src/network/program_version.cpp)

function(_vantiro_targets_in dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    _vantiro_targets_in(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# vantiro_cut_build_cost(): called once at the end of the top-level
# CMakeLists, when every target exists.
function(vantiro_cut_build_cost)
  if(NOT VANTIRO_UNITY_BUILD)
    return()
  endif()
  set(_apart "")
  foreach(_source IN LISTS _vantiro_unity_apart)
    list(APPEND _apart ${CMAKE_SOURCE_DIR}/${_source})
  endforeach()
  _vantiro_targets_in(${CMAKE_SOURCE_DIR} _targets)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_dir ${_t} SOURCE_DIR)
    get_target_property(_sources ${_t} SOURCES)
    set(_united 0)
    set(_own "")
    foreach(_source IN LISTS _sources)
      if(NOT _source MATCHES "\\.cpp$" OR _source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _path)
      if(_path IN_LIST _apart)
        list(APPEND _own ${_path})
      else()
        math(EXPR _united "${_united} + 1")
      endif()
    endforeach()
    if(_united LESS 2)
      continue()
    endif()
    set_target_properties(${_t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VANTIRO_UNITY_BATCH_SIZE})
    # GCC takes every source after a batch's first for a header, and warns
    # about a type of a header that holds one of an anonymous namespace (a
    # coroutine's frame does), which two sources could not share; in a
    # batch it is one source's own.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${_t} PRIVATE -Wno-subobject-linkage)
    endif()
    if(_own)
      set_source_files_properties(${_own} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
