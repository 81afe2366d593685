# The Windows build: cross-compiled with MinGW-w64 (cmake/mingw-w64.cmake), linked statically so
# that the programs need no DLL beyond the system's, its tests run through Wine. scripts/build-windows
# configures it in a build folder of its own after scripts/windows-third-party has laid out the
# third-party sources, libsodium and the header folders there.

set(TOVAREK_WINDOWS_THIRD_PARTY ${CMAKE_BINARY_DIR}/third-party CACHE PATH
    "What scripts/windows-third-party made: src/, sodium/, include-boost/, include-fast_float/")
set(tp ${TOVAREK_WINDOWS_THIRD_PARTY})
if(NOT EXISTS ${tp}/sodium.stamp OR NOT EXISTS ${tp}/src/imgui/imgui.h)
  message(FATAL_ERROR "No third-party build in ${tp}: run scripts/windows-third-party ${tp} first "
                      "(scripts/build-windows does).")
endif()

# Windows 10 and later; windows.h without its rarely used parts, and without the min and max
# macros that would break std::min and std::max.
# MinGW's localtime_r and gmtime_r, which the portable sources use, come with the POSIX
# thread-safe functions' macro.
add_compile_definitions(WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX
                        _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# libgcc, libstdc++ and winpthreads inside each program.
add_link_options(-static)
# Debian's header-only libraries, each from a folder of its own: never /usr/include itself.
include_directories(SYSTEM ${tp}/include-boost ${tp}/include-fast_float ${tp}/include-stb/stb)

include(${CMAKE_CURRENT_LIST_DIR}/windows_dependencies.cmake)

set(src ${PROJECT_SOURCE_DIR}/src)

# Our libraries compile a few sources at a time, as on Linux (the third-party ones above keep
# their own builds): the Windows layer of `make test` builds all of them from scratch.
set(CMAKE_UNITY_BUILD ON)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)

# The layers as on Linux and macOS (src/CMakeLists.txt), with each system-specific piece's
# Windows source (name_windows.cpp) in place of its POSIX one.
add_library(tovarek_core STATIC
  ${src}/core/approvals.cpp
  ${src}/core/config_home_windows.cpp
  ${src}/core/connected_phones.cpp
  ${src}/core/crypto.cpp
  ${src}/core/descriptors_windows.cpp
  ${src}/core/log.cpp
  ${src}/core/notices.cpp
  ${src}/core/pairing_secret.cpp
  ${src}/core/phone_book.cpp
  ${src}/core/phone_book_file_windows.cpp
  ${src}/core/phone_book_format.cpp
  ${src}/core/phone_names.cpp
  ${src}/core/private_file_windows.cpp
  ${src}/core/process_common.cpp
  ${src}/core/process_windows.cpp
  ${src}/core/utf8.cpp
  ${src}/core/windows/error_text.cpp
  ${src}/core/windows/this_user.cpp)
target_include_directories(tovarek_core PUBLIC ${src})
target_link_libraries(tovarek_core PUBLIC Threads::Threads PRIVATE sodium advapi32 shell32 ole32)

include(${src}/protocol/sources.cmake)
add_library(tovarek_protocol STATIC ${TOVAREK_PROTOCOL_SOURCES})
target_link_libraries(tovarek_protocol PUBLIC tovarek_core)

# presence: discovery and the adapters' addresses (GetAdaptersAddresses). The address choice is
# pure: unit tests link it alone.
add_library(tovarek_address_choice STATIC ${src}/presence/windows/address_choice.cpp)
target_include_directories(tovarek_address_choice PUBLIC ${src})
add_library(tovarek_presence STATIC
  ${src}/presence/address_rank.cpp
  ${src}/presence/addresses.cpp
  ${src}/presence/addresses_windows.cpp
  ${src}/presence/discovery.cpp
  ${src}/presence/udp_windows.cpp
  ${src}/presence/windows/adapters.cpp
  ${src}/presence/windows/winsock.cpp)
target_link_libraries(tovarek_presence PUBLIC tovarek_core tovarek_protocol tovarek_address_choice iphlpapi ws2_32)

# What the Windows seam posts and chooses, in plain functions: tables, the INPUT records. Unit
# tests link it alone.
add_library(tovarek_windows_logic STATIC
  ${src}/platform/windows/input_plan.cpp
  ${src}/platform/windows/key_tables.cpp
  ${src}/platform/windows/system_actions.cpp)
target_link_libraries(tovarek_windows_logic PUBLIC tovarek_protocol)

# The input those plans become, posted through SendInput.
add_library(tovarek_windows_input STATIC ${src}/platform/windows/sender.cpp)
target_link_libraries(tovarek_windows_input PUBLIC tovarek_windows_logic user32)

# The rest of what the seam asks of Windows: the per-user instance objects, the Run key, the known
# folders, the screenshot, the display's brightness.
add_library(tovarek_windows_system STATIC
  ${src}/platform/windows/brightness.cpp
  ${src}/platform/windows/folders.cpp
  ${src}/platform/windows/run_key.cpp
  ${src}/platform/windows/screen_capture.cpp
  ${src}/platform/windows/user_objects.cpp)
target_link_libraries(tovarek_windows_system PUBLIC tovarek_windows_logic advapi32 shell32 ole32 oleaut32 wbemuuid
                      iphlpapi ws2_32 user32 gdi32)

# The seam's Windows side (platform/*.h): the SendInput device and route, and the permissions,
# login items, instance lock and environment. Object files, like the other systems' seams.
add_library(tovarek_platform OBJECT
  ${src}/platform/windows/input_device.cpp
  ${src}/platform/windows/seam_system.cpp)
target_link_libraries(tovarek_platform PUBLIC tovarek_windows_input tovarek_windows_system)

include(${CMAKE_CURRENT_LIST_DIR}/windows_agent.cmake)

if(TOVAREK_TESTS)
  enable_testing()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests)
endif()
