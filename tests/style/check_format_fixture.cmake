# Runs scripts/check-format over a small git tree of one style and copies of
# one source:
#   cmake -DCHECK=<check-format> -DSTYLE=<style file> -DSOURCE=<source>
#         -DWORK=<scratch folder> -DEXPECT=<regex> [-DPATHS=<a,b,...>]
#         [-DNESTED=<folder> -DNESTED_STYLE=<style file>]
#         -P check_format_fixture.cmake
# SOURCE is copied to each of PATHS (src/a.cpp when none are given), and
# NESTED_STYLE to NESTED/.clang-format; every file is added to git, whose
# files are what the check reads. The check must fail (non-zero) and print a
# line that EXPECT matches. The fixtures are kept under other names, so that
# the tree's own check does not take them for its sources or its style.
foreach(_v CHECK STYLE SOURCE WORK EXPECT)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "${_v} is not given")
  endif()
endforeach()
if(NOT DEFINED PATHS)
  set(PATHS src/a.cpp)
endif()
string(REPLACE "," ";" PATHS "${PATHS}")
file(REMOVE_RECURSE "${WORK}")
# The folders the check once listed alone, kept empty, so that a check that
# reads only them fails here by passing, not by missing a folder.
foreach(_d scripts src tests standin bench fuzz)
  file(MAKE_DIRECTORY "${WORK}/${_d}")
endforeach()
file(COPY_FILE "${CHECK}" "${WORK}/scripts/check-format")
# The suffix list the check reads, from beside it.
get_filename_component(_scripts "${CHECK}" DIRECTORY)
if(EXISTS "${_scripts}/cxx-suffixes")
  file(COPY_FILE "${_scripts}/cxx-suffixes" "${WORK}/scripts/cxx-suffixes")
endif()
file(COPY_FILE "${STYLE}" "${WORK}/.clang-format")
foreach(_path IN LISTS PATHS)
  get_filename_component(_dir "${WORK}/${_path}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  file(COPY_FILE "${SOURCE}" "${WORK}/${_path}")
endforeach()
if(DEFINED NESTED)
  file(MAKE_DIRECTORY "${WORK}/${NESTED}")
  file(COPY_FILE "${NESTED_STYLE}" "${WORK}/${NESTED}/.clang-format")
endif()
find_program(_git git REQUIRED)
foreach(_step "init;--quiet" "add;--all")
  execute_process(COMMAND ${_git} ${_step} WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE _git_status)
  if(NOT _git_status STREQUAL "0")
    message(FATAL_ERROR "git ${_step} failed in ${WORK}")
  endif()
endforeach()
execute_process(COMMAND bash "${WORK}/scripts/check-format" RESULT_VARIABLE _status
  OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
message("${_out}")
if(_status STREQUAL "0")
  message(FATAL_ERROR "the check passed")
endif()
if(NOT _out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the check failed without a line that matches \"${EXPECT}\"")
endif()
