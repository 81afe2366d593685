# The protocol layer's sources, for every build that compiles it (src/CMakeLists.txt and the
# Windows build), so that a new file reaches each.
set(TOVAREK_PROTOCOL_SOURCES
  json.cpp
  json_reader.cpp
  json_string.cpp
  protocol.cpp
  script_parser.cpp)
list(TRANSFORM TOVAREK_PROTOCOL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
