# macOS: the window's libraries under the names Debian's packages give them on Linux (imgui, stb,
# glfw, GL, and qrencode for the QR code), so that one link line serves both systems. Each is
# compiled here from a source checkout (scripts/install-deps makes them under third_party/) and
# linked statically: Tovarek.app then needs no library beyond the system's, on any Mac.
# Nothing is fetched at build time.

set(IMGUI_DIR ${CMAKE_SOURCE_DIR}/third_party/imgui CACHE PATH "Dear ImGui source checkout at tag v1.86")
set(STB_DIR ${CMAKE_SOURCE_DIR}/third_party/stb CACHE PATH "stb source checkout (stb_image.h)")
set(GLFW_DIR ${CMAKE_SOURCE_DIR}/third_party/glfw CACHE PATH "GLFW source checkout at tag 3.3.8")
set(QRENCODE_DIR ${CMAKE_SOURCE_DIR}/third_party/qrencode CACHE PATH "libqrencode source checkout at tag v4.1.1")

if(NOT EXISTS ${IMGUI_DIR}/imgui.cpp OR NOT EXISTS ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
  message(FATAL_ERROR
    "Dear ImGui 1.86 sources not found in IMGUI_DIR (${IMGUI_DIR}).\n"
    "Run scripts/install-deps, or clone https://github.com/ocornut/imgui at tag v1.86 and "
    "configure with -DIMGUI_DIR=<that folder>.")
endif()
file(STRINGS ${IMGUI_DIR}/imgui.h imgui_version REGEX "^#define IMGUI_VERSION +\"")
if(NOT imgui_version MATCHES "\"1\\.86\"")
  message(FATAL_ERROR
    "IMGUI_DIR (${IMGUI_DIR}) is not Dear ImGui 1.86 (${imgui_version}); the window is written "
    "against 1.86: run `git -C ${IMGUI_DIR} checkout v1.86`.")
endif()
if(NOT EXISTS ${STB_DIR}/stb_image.h)
  message(FATAL_ERROR
    "stb_image.h not found in STB_DIR (${STB_DIR}).\n"
    "Run scripts/install-deps, or clone https://github.com/nothings/stb and configure with "
    "-DSTB_DIR=<that folder>.")
endif()

# GLFW as a static library from its own CMake project. Without a checkout, an installed GLFW
# (Homebrew's glfw package) is linked instead: the bundle then needs that library at its path.
if(EXISTS ${GLFW_DIR}/src/cocoa_window.m)
  set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
  set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
  set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
  set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
  set(BUILD_SHARED_LIBS OFF)
  add_subdirectory(${GLFW_DIR} ${CMAKE_BINARY_DIR}/third_party/glfw EXCLUDE_FROM_ALL)
  target_compile_options(glfw PRIVATE -w)
else()
  message(WARNING
    "GLFW sources not found in GLFW_DIR (${GLFW_DIR}): linking an installed GLFW, which "
    "Tovarek.app then needs at run time. Run scripts/install-deps for a self-contained bundle.")
  find_package(glfw3 3.3 REQUIRED)
endif()

# libqrencode from its checkout, when there is one.
include(${CMAKE_CURRENT_LIST_DIR}/qrencode_static.cmake)
if(EXISTS ${QRENCODE_DIR}/qrencode.c)
  add_static_qrencode(${QRENCODE_DIR})
endif()

# OpenGL is a system framework. Apple marks it deprecated since macOS 10.14; it still works, and
# it is the context GLFW gives the window.
add_library(GL INTERFACE)
target_link_libraries(GL INTERFACE "-framework OpenGL")
target_compile_definitions(GL INTERFACE GL_SILENCE_DEPRECATION)

# The same include layout as Debian's /usr/include/imgui: imgui.h at the top, backends/ below it,
# imgui_stdlib.h beside imgui.h.
add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_demo.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp
  ${IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp
  ${IMGUI_DIR}/backends/imgui_impl_glfw.cpp
  ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/misc/cpp)
target_link_libraries(imgui PUBLIC glfw GL)
target_compile_options(imgui PRIVATE -w)

# Debian's libstb carries the decoder's code; here one source file does.
add_library(stb STATIC ${CMAKE_CURRENT_LIST_DIR}/stb_image.c)
target_include_directories(stb SYSTEM PUBLIC ${STB_DIR})
target_compile_options(stb PRIVATE -w)
