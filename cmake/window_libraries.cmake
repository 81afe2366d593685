# The window's third-party libraries as one target, window_libraries: Dear ImGui 1.86 with its GLFW
# and OpenGL 3 backends, stb_image, GLFW and OpenGL. On Linux they come from Debian's packages
# (libimgui.a carries both backends); on macOS from Homebrew and source checkouts
# (cmake/macos_dependencies.cmake).

add_library(window_libraries INTERFACE)
if(APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/macos_dependencies.cmake)
  target_link_libraries(window_libraries INTERFACE imgui stb glfw GL)
else()
  find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
  find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
  target_include_directories(window_libraries SYSTEM INTERFACE ${IMGUI_INCLUDE_DIR} ${STB_INCLUDE_DIR})
  target_link_libraries(window_libraries INTERFACE imgui stb glfw GL)
endif()
