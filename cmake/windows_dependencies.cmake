# Windows: the third-party libraries that the programs link statically, compiled from the sources
# of Debian's source packages (scripts/windows-third-party), under the names they have on Linux:
# imgui, glfw, qrencode, and sodium, built there by its own autotools for MinGW-w64.

set(tp_src ${TOVAREK_WINDOWS_THIRD_PARTY}/src)

set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF)
add_subdirectory(${tp_src}/glfw3 ${CMAKE_BINARY_DIR}/third-party-build/glfw EXCLUDE_FROM_ALL)
target_compile_options(glfw PRIVATE -w)

include(${CMAKE_CURRENT_LIST_DIR}/qrencode_static.cmake)
add_static_qrencode(${tp_src}/qrencode)

# OpenGL is the system's opengl32.dll.
add_library(GL INTERFACE)
target_link_libraries(GL INTERFACE opengl32)

# The same include layout as Debian's /usr/include/imgui: imgui.h at the top, backends/ below it,
# imgui_stdlib.h beside imgui.h.
set(i ${tp_src}/imgui)
add_library(imgui STATIC EXCLUDE_FROM_ALL
  ${i}/imgui.cpp ${i}/imgui_draw.cpp ${i}/imgui_tables.cpp ${i}/imgui_widgets.cpp
  ${i}/misc/cpp/imgui_stdlib.cpp ${i}/backends/imgui_impl_glfw.cpp ${i}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${i} ${i}/misc/cpp)
target_link_libraries(imgui PUBLIC glfw GL)
target_compile_options(imgui PRIVATE -w)

# libsodium as its own build installed it.
add_library(sodium STATIC IMPORTED GLOBAL)
set_target_properties(sodium PROPERTIES
  IMPORTED_LOCATION ${TOVAREK_WINDOWS_THIRD_PARTY}/sodium/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${TOVAREK_WINDOWS_THIRD_PARTY}/sodium/include
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
target_link_libraries(sodium INTERFACE advapi32)
