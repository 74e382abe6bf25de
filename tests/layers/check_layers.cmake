# Checks the layers of src/ (run by CTest with -DSOURCE=<src folder>):
# - no file outside session/ includes a session/ header other than the record header
#   session/session_state.h;
# - the dialog services in interp/ include only interp/, program/, platform/ and common/ headers;
# - tarvo_interp links only tarvo_program and the platform libraries;
# - program/program.h includes record headers only: none of them declares a routine taking `Program&`.
# Every line that breaks a rule is listed; the test fails when there is one.
if(NOT SOURCE)
  message(FATAL_ERROR "check_layers.cmake needs -DSOURCE=<the src folder>")
endif()

set(faults "")
file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*.h" "${SOURCE}/*.cpp")
foreach(f IN LISTS files)
  if(f MATCHES "^session/")
    continue()
  endif()
  file(STRINGS "${SOURCE}/${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    if(line MATCHES "\"session/" AND NOT line MATCHES "\"session/session_state\\.h\"")
      list(APPEND faults "${f} includes a session header: ${line}")
    endif()
    if(f MATCHES "^interp/" AND NOT line MATCHES "\"(interp|program|platform|common)/")
      list(APPEND faults "${f} (dialog services) includes a header of a higher layer: ${line}")
    endif()
  endforeach()
endforeach()

file(STRINGS "${SOURCE}/program/program.h" program_includes REGEX "^#include \"")
foreach(line IN LISTS program_includes)
  string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
  file(STRINGS "${SOURCE}/${header}" routines REGEX "^[A-Za-z\\[].*\\((const )?Program&")
  foreach(r IN LISTS routines)
    if(NOT r MATCHES "^using ")
      list(APPEND faults "program/program.h includes ${header}, which declares a routine: ${r}")
    endif()
  endforeach()
endforeach()

file(READ "${SOURCE}/interp/CMakeLists.txt" interp_cmake)
string(REGEX MATCHALL "target_link_libraries\\(tarvo_interp[^)]*\\)" interp_links "${interp_cmake}")
foreach(call IN LISTS interp_links)
  string(REGEX MATCHALL "tarvo_[a-z_]+" libraries "${call}")
  foreach(library IN LISTS libraries)
    if(NOT library MATCHES "^tarvo_(interp|program|text|fio|system|frame)$")
      list(APPEND faults "tarvo_interp links ${library}, a library above the dialog services")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The layers of src/ are broken:\n  ${text}")
endif()
message(STATUS "The layers of src/ hold.")
