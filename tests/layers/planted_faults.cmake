# Plants one fault at a time into a copy of src/ and runs the layer check on it; each must fail the
# check with its own message, and the untouched copy must pass. Run by CTest with -DSOURCE,
# -DCHECK (check_layers.cmake) and -DWORK (a scratch folder).
set(cases
  # what is planted | file | text appended | what the check must say
  "upward include|model/element_walk.cpp|#include \"optics/matrix_engine.h\"|includes a header of the higher layer optics"
  "session header|optics/matrix_engine.cpp|#include \"session/dispatcher.h\"|includes a session header"
  "link cycle|model/CMakeLists.txt|target_link_libraries(tarvo_model PUBLIC tarvo_optics)|links tarvo_optics of the layer optics, which is not lower"
  "upward link|optics/CMakeLists.txt|target_link_libraries(tarvo_optics PUBLIC tarvo_ring)|links tarvo_ring of the layer ring, which is not lower"
  "repeated link line|ring/CMakeLists.txt|set_property(TARGET tarvo_ring PROPERTY LINK_INTERFACE_MULTIPLICITY 3)|sets LINK_INTERFACE_MULTIPLICITY"
  "folder outside the table|newfolder/stray.cpp|int stray = 0|is in no layer of the table"
  "interp reaching up|interp/output_path.cpp|#include \"model/element_table.h\"|(dialog services) includes a header of a higher layer")

function(run_check source out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${SOURCE}/" DESTINATION "${WORK}/clean")
run_check("${WORK}/clean" result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The unchanged copy of src/ fails the layer check:\n${text}")
endif()

set(missed "")
set(n 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 what)
  list(GET parts 1 file)
  list(GET parts 2 line)
  list(GET parts 3 expected)
  math(EXPR n "${n} + 1")
  set(copy "${WORK}/case${n}")
  file(COPY "${SOURCE}/" DESTINATION "${copy}")
  file(APPEND "${copy}/${file}" "\n${line}\n")
  run_check("${copy}" result text)
  string(FIND "${text}" "${expected}" at)
  if(result EQUAL 0 OR at EQUAL -1)
    list(APPEND missed "${what} (${file}: ${line}) was not reported as \"${expected}\"")
  endif()
  file(REMOVE_RECURSE "${copy}")
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(missed)
  list(JOIN missed "\n  " report)
  message(FATAL_ERROR "The layer check let planted faults through:\n  ${report}")
endif()
message(STATUS "The layer check caught every planted fault.")
