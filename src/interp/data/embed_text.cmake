# Writes the bytes of a text file as a C++ array, so that the program carries the file's content
# and does not look for the file at run time.
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DNAME=<array name> -P embed_text.cmake
# The source defines, in namespace tarvo, `const unsigned char <NAME>_bytes[]` and
# `const std::size_t <NAME>_size`.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated from ${input_name} by embed_text.cmake; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace tarvo {\n\n"
  "extern const unsigned char ${NAME}_bytes[] = {\n${bytes}};\n"
  "extern const std::size_t ${NAME}_size = sizeof(${NAME}_bytes);\n\n"
  "}  // namespace tarvo\n")
