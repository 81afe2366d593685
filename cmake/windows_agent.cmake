# Windows: the agent's upper layers and tovarek.exe, as src/CMakeLists.txt makes them elsewhere,
# with the Windows sources of the system-specific pieces. Read by cmake/windows.cmake.

# input: the per-connection worker and what it performs.
add_library(tovarek_input STATIC
  ${src}/input/applescript.cpp
  ${src}/input/channel.cpp
  ${src}/input/keys.cpp
  ${src}/input/motion.cpp
  ${src}/input/pointer.cpp
  ${src}/input/screenshot.cpp
  ${src}/input/screenshot_windows.cpp
  ${src}/input/sender.cpp
  ${src}/input/system_actions.cpp
  ${src}/input/text.cpp
  ${src}/input/worker.cpp)
target_link_libraries(tovarek_input PUBLIC tovarek_core tovarek_protocol)

# link: the WebSocket server and the touchpad page it serves, compiled in.
include(${PROJECT_SOURCE_DIR}/cmake/embedded_files.cmake)
add_library(tovarek_link STATIC
  ${src}/link/admission.cpp
  ${src}/link/connection.cpp
  ${src}/link/handshake.cpp
  ${src}/link/http.cpp
  ${src}/link/ip_literal_windows.cpp
  ${src}/link/limits.cpp
  ${src}/link/listener_windows.cpp
  ${src}/link/page_channel.cpp
  ${src}/link/pairing.cpp
  ${src}/link/sealed_channel.cpp
  ${src}/link/server.cpp
  ${embedded_page})
target_link_libraries(tovarek_link PUBLIC tovarek_protocol tovarek_input tovarek_presence ws2_32 mswsock)

# app: start-up composition: discovery, the runtime and the server.
add_library(tovarek_app STATIC
  ${src}/app/command_line.cpp
  ${src}/app/host_name_windows.cpp
  ${src}/app/port_holder_windows.cpp
  ${src}/app/port_problem.cpp
  ${src}/app/startup.cpp)
target_link_libraries(tovarek_app PUBLIC tovarek_link tovarek_presence)
set_source_files_properties(${src}/app/command_line.cpp PROPERTIES
  COMPILE_DEFINITIONS TOVAREK_VERSION="${PROJECT_VERSION}")

# ui: the window: Dear ImGui, stb_image, GLFW and OpenGL (cmake/windows_dependencies.cmake).
add_library(stb STATIC ${PROJECT_SOURCE_DIR}/cmake/stb_image.c)
target_compile_options(stb PRIVATE -w)
add_library(tovarek_ui STATIC
  ${src}/ui/address_choice.cpp
  ${src}/ui/app.cpp
  ${src}/ui/attention_glfw.cpp
  ${src}/ui/autostart_checkbox.cpp
  ${src}/ui/font_fallback_windows.cpp
  ${src}/ui/fonts.cpp
  ${src}/ui/glyphs.cpp
  ${src}/ui/images.cpp
  ${src}/ui/mapped_file_windows.cpp
  ${src}/ui/memory_windows.cpp
  ${src}/ui/notice.cpp
  ${src}/ui/panel.cpp
  ${src}/ui/permission_texts.cpp
  ${src}/ui/phone_list.cpp
  ${src}/ui/prompt.cpp
  ${src}/ui/qr_code.cpp
  ${src}/ui/snapshot.cpp
  ${src}/ui/style.cpp
  ${src}/ui/terminal_input_windows.cpp
  ${src}/ui/terminal_pairing.cpp
  ${src}/ui/terminal_prompt.cpp
  ${src}/ui/texts_windows.cpp
  ${src}/ui/texture.cpp
  ${src}/ui/web_address.cpp
  ${src}/ui/widgets.cpp
  ${src}/ui/window.cpp
  ${embedded_assets})
target_link_libraries(tovarek_ui PUBLIC tovarek_core tovarek_presence tovarek_windows_system imgui stb qrencode)

# A program with a window: no console opens beside it.
add_executable(tovarek ${src}/main.cpp)
target_link_options(tovarek PRIVATE -mwindows)
target_link_libraries(tovarek PRIVATE tovarek_app tovarek_ui tovarek_platform)
