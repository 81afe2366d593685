# Writes a C++ source that holds files as byte arrays, so that the agent carries its
# images inside the program file. Run as a script:
#   cmake -DOUTPUT=file.cpp -DENTRIES="function=path;..." -P embed.cmake
# Each entry defines tovarek::assets::function() returning the bytes of path.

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

set(text "// Generated at build time by assets/embed.cmake; do not edit.\n#include \"ui/assets.h\"\n\nnamespace tovarek::assets {\n${body}\n}  // namespace tovarek::assets\n")
file(WRITE "${OUTPUT}" "${text}")
