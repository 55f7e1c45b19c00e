# cmake -DROOT=<tree> -DSTYLE=<.clang-format> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
#
# Fails when a C or C++ source below the tree's source folders is not as
# clang-format with STYLE would write it, and names each such file. The small
# trees that the checks of the tree itself run on (tests/*/cases/) are left
# out: they are data.

foreach(argument ROOT STYLE CLANG_FORMAT)
  if(NOT ${argument})
    message(FATAL_ERROR "usage: cmake -DROOT=<tree> -DSTYLE=<.clang-format> -DCLANG_FORMAT=<program> -P CheckFormat.cmake")
  endif()
endforeach()
if(NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format was not found (scripts/setup.sh installs it)")
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(folders applet bench fuzz host include platform prefstore tests utils)
set(sources)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h"
       "${ROOT}/${folder}/*.c")
  foreach(source IN LISTS found)
    file(RELATIVE_PATH relative "${ROOT}" "${source}")
    if(NOT relative MATCHES "^tests/[^/]+/cases/")
      list(APPEND sources "${relative}")
    endif()
  endforeach()
endforeach()
list(SORT sources)

# One run over every source; each line that it complains with starts with the
# file's name.
execute_process(COMMAND "${CLANG_FORMAT}" --style=file:${STYLE} --dry-run --Werror ${sources}
                WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result OUTPUT_QUIET
                ERROR_VARIABLE complaints)
set(unformatted)
if(NOT result EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" lines
         "${complaints}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*" "" source "${line}")
    list(APPEND unformatted "${source}")
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  if(NOT unformatted)
    message(FATAL_ERROR "clang-format failed:\n${complaints}")
  endif()
endif()

list(LENGTH sources checked)
if(unformatted)
  list(JOIN unformatted "\n" listed)
  message(FATAL_ERROR "not formatted (clang-format --style=file:${STYLE} -i FILE mends it):\n${listed}")
endif()
message(STATUS "${checked} sources formatted")
