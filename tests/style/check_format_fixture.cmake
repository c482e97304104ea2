# Runs scripts/check-format over a tree of one source and one style:
#   cmake -DCHECK=<check-format> -DSTYLE=<style file> -DSOURCE=<source>
#         -DWORK=<scratch folder> -DEXPECT=<regex> -P check_format_fixture.cmake
# The check must fail (non-zero) and print a line that EXPECT matches. The
# fixtures are kept under other names, so that the tree's own check does not
# take them for its sources or its style.
foreach(_v CHECK STYLE SOURCE WORK EXPECT)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "${_v} is not given")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
foreach(_d scripts src tests standin bench fuzz)
  file(MAKE_DIRECTORY "${WORK}/${_d}")
endforeach()
file(COPY_FILE "${CHECK}" "${WORK}/scripts/check-format")
file(COPY_FILE "${STYLE}" "${WORK}/.clang-format")
file(COPY_FILE "${SOURCE}" "${WORK}/src/a.cpp")
execute_process(COMMAND bash "${WORK}/scripts/check-format" RESULT_VARIABLE _status
  OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
message("${_out}")
if(_status STREQUAL "0")
  message(FATAL_ERROR "the check passed")
endif()
if(NOT _out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the check failed without a line that matches \"${EXPECT}\"")
endif()
