# Writes OUTPUT, a C++ source defining ormen::BuildVersion(), with what
# `git describe` says of the source tree SOURCE; "" outside a git checkout of
# that tree (a source package, a copy) or without git. The file is rewritten
# only when its text changes, so an unchanged tree rebuilds nothing.
set(version "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  # Only the tree's own checkout: a copy inside another repository is none.
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE}" source)
    if(top STREQUAL source)
      execute_process(COMMAND ${GIT} -C ${SOURCE} describe --always --dirty
                      OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE status ERROR_QUIET)
      if(NOT status EQUAL 0)
        set(version "")
      endif()
    endif()
  endif()
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "" version "${version}")
string(CONCAT text "// Written by tools/build_version.cmake.\n#include \"app/build_version.h\"\n\n"
                     "const char* ormen::BuildVersion() { return \"${version}\"; }\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
