# macOS: libsodium compiled from a source checkout (scripts/install-deps makes it under
# third_party/, pinned to the 1.0.18 release's commit, the version Debian 12 ships) and linked
# statically, so that Tovarek.app needs no library beyond the system's. Included by the top-level
# CMakeLists.txt before src/, whose cmake/sodium.cmake then takes this target as it stands.

set(SODIUM_DIR ${CMAKE_SOURCE_DIR}/third_party/libsodium CACHE PATH "libsodium source checkout at tag 1.0.18-RELEASE")

# libsodium's library sources, compiled as its own build does on macOS but without assembly or
# processor-specific code, so that the same sources serve arm64 and x86_64 in one universal
# library: the portable implementations, which are what a phone's handful of messages needs. The
# target is the `sodium` that cmake/sodium.cmake otherwise makes from pkg-config.
# version.h, as libsodium's configure writes it for 1.0.18: library version 10.3, the full library.
function(tovarek_sodium_version_header output)
  set(VERSION 1.0.18)
  set(SODIUM_LIBRARY_VERSION_MAJOR 10)
  set(SODIUM_LIBRARY_VERSION_MINOR 3)
  set(SODIUM_LIBRARY_MINIMAL_DEF "")
  configure_file(${SODIUM_DIR}/src/libsodium/include/sodium/version.h.in ${output} @ONLY)
endfunction()

if(EXISTS ${SODIUM_DIR}/src/libsodium/include/sodium/version.h.in)
  file(GLOB_RECURSE sodium_sources ${SODIUM_DIR}/src/libsodium/*.c)
  add_library(sodium STATIC ${sodium_sources})
  # The headers, with version.h beside the ones that include it, in the build folder: the
  # checkout stays exactly as fetched.
  set(sodium_include ${CMAKE_BINARY_DIR}/third_party/libsodium/include)
  file(COPY ${SODIUM_DIR}/src/libsodium/include/ DESTINATION ${sodium_include} FILES_MATCHING PATTERN "*.h")
  tovarek_sodium_version_header(${sodium_include}/sodium/version.h)
  target_include_directories(sodium SYSTEM PUBLIC ${sodium_include})
  target_include_directories(sodium PRIVATE ${sodium_include}/sodium)
  target_compile_definitions(sodium PUBLIC SODIUM_STATIC=1)
  # What configure finds on macOS (arm64 and x86_64 alike: little-endian, 128-bit integers);
  # random bytes come from /dev/urandom.
  target_compile_definitions(sodium PRIVATE CONFIGURED=1 NATIVE_LITTLE_ENDIAN=1 HAVE_TI_MODE=1
    HAVE_ATOMIC_OPS=1 HAVE_C11_MEMORY_FENCES=1 HAVE_INTTYPES_H=1 HAVE_STDINT_H=1 TLS=_Thread_local
    HAVE_ARC4RANDOM=1 HAVE_ARC4RANDOM_BUF=1 HAVE_CATCHABLE_ABRT=1 HAVE_CATCHABLE_SEGV=1
    HAVE_CLOCK_GETTIME=1 HAVE_GETPID=1 HAVE_MADVISE=1 HAVE_MEMSET_S=1 HAVE_MLOCK=1 HAVE_MMAP=1
    HAVE_MPROTECT=1 HAVE_NANOSLEEP=1 HAVE_POSIX_MEMALIGN=1 HAVE_PTHREAD=1 HAVE_PTHREAD_PRIO_INHERIT=1
    HAVE_RAISE=1 HAVE_SYSCONF=1 HAVE_SYS_MMAN_H=1 HAVE_SYS_PARAM_H=1 HAVE_WEAK_SYMBOLS=1)
  target_compile_options(sodium PRIVATE -w)
else()
  message(WARNING
    "libsodium sources not found in SODIUM_DIR (${SODIUM_DIR}): linking an installed libsodium "
    "(Homebrew's), which Tovarek.app then needs at run time. Run scripts/install-deps for a "
    "self-contained bundle.")
endif()

