# libsodium, the agent's one cryptographic library, as the INTERFACE target `sodium`.
# A build that brings its own (the Mac app's static build from a pinned source checkout) either
# makes the target `sodium` before this file is read, or sets SODIUM_INCLUDE_DIR and
# SODIUM_LIBRARY; otherwise pkg-config finds the system's (Debian's libsodium-dev).
if(TARGET sodium)
  return()
endif()
set(SODIUM_INCLUDE_DIR "" CACHE PATH "libsodium headers of a build of its own (empty: pkg-config)")
set(SODIUM_LIBRARY "" CACHE FILEPATH "libsodium library of a build of its own (empty: pkg-config)")
add_library(sodium INTERFACE)
if(SODIUM_INCLUDE_DIR AND SODIUM_LIBRARY)
  target_include_directories(sodium INTERFACE ${SODIUM_INCLUDE_DIR})
  target_link_libraries(sodium INTERFACE ${SODIUM_LIBRARY})
  # The static library's headers otherwise declare its functions as imported from a DLL.
  target_compile_definitions(sodium INTERFACE SODIUM_STATIC)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBSODIUM REQUIRED IMPORTED_TARGET libsodium)
  target_link_libraries(sodium INTERFACE PkgConfig::LIBSODIUM)
endif()
