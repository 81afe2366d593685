# Writes a C++ source that holds files as byte arrays, so that the agent carries its
# images and its phone page inside the program file. Run as a script:
#   cmake -DOUTPUT=file.cpp -DENTRIES="function=path;..." [-DHEADER=ui/assets.h]
#         [-DNAMESPACE=tovarek::assets] -P embed.cmake
# Each entry defines NAMESPACE::function() returning the bytes of path, as HEADER declares.

if(NOT DEFINED HEADER)
  set(HEADER "ui/assets.h")
endif()
if(NOT DEFINED NAMESPACE)
  set(NAMESPACE "tovarek::assets")
endif()

string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line_of_bytes)
set(body "")
foreach(entry IN LISTS ENTRIES)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 function)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${line_of_bytes})" "\\1\n" bytes "${bytes}")
  get_filename_component(name "${path}" NAME)
  string(APPEND body
    "\n// ${name}\nstatic const unsigned char ${function}_bytes[] = {\n${bytes}\n};\n"
    "std::span<const unsigned char> ${function}() { return ${function}_bytes; }\n")
endforeach()

set(text "// Generated at build time by assets/embed.cmake; do not edit.\n#include \"${HEADER}\"\n\nnamespace ${NAMESPACE} {\n${body}\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}" "${text}")
