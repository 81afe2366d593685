# macOS: the platform seam over CoreGraphics, AppKit and ApplicationServices, and the Tovarek.app
# bundle. Included by src/CMakeLists.txt on Apple only; Objective-C++ is enabled at the top level.

set(TOVAREK_MACOS_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${TOVAREK_MACOS_DIR}/info_plist.cmake)

add_library(tovarek_platform STATIC
  ${TOVAREK_MACOS_DIR}/input.mm
  ${TOVAREK_MACOS_DIR}/input_route.cpp
  ${TOVAREK_MACOS_DIR}/accessibility.cpp
  ${TOVAREK_MACOS_DIR}/autostart.mm
  ${TOVAREK_MACOS_DIR}/environment.mm
  ${TOVAREK_MACOS_DIR}/../posix/instance_lock.cpp)
target_link_libraries(tovarek_platform PUBLIC
  tovarek_platform_api tovarek_platform_macos_logic tovarek_core
  "-framework ApplicationServices"  # AXIsProcessTrusted, AXIsProcessTrustedWithOptions
  "-framework CoreGraphics"         # CGEvent*, CGEventTapCreate, CGGetActiveDisplayList, CGDisplayBounds, CG*Access
  "-framework CoreFoundation"       # CFRelease, CFPreferences (the build a permission was given to)
  "-framework AppKit"               # NSEvent
  "-framework ServiceManagement"    # SMAppService (start at login)
  "-framework Foundation")          # NSThread
# Manual reference counting, not ARC, for the event code above all: a media key posts the CGEvent
# that [NSEvent CGEvent] returns, which the NSEvent owns. Under ARC the compiler may release the
# NSEvent right after its last Objective-C use, before CGEventPost, and the CGEvent would be freed
# while still in use; without ARC the autoreleased NSEvent lives until its @autoreleasepool
# ends, after the posts. The other Objective-C objects (SMAppService, NSError, NSString) are
# autoreleased ones inside a pool too, none is kept, and CoreGraphics objects are released by hand.
target_compile_options(tovarek_platform PRIVATE $<$<COMPILE_LANGUAGE:OBJCXX>:-fno-objc-arc>)

set(TOVAREK_BUNDLE_ID "dev.tovarek.agent" CACHE STRING "CFBundleIdentifier of Tovarek.app")
# Ad hoc ("-") unless the environment's CODESIGN_IDENTITY names one at the first configure. macOS
# keeps a permission for the code requirement of the signature it was given to: for an ad hoc
# signature that is this exact build, so each rebuild loses the permissions; for a certificate's
# identity it is the bundle identifier and the certificate, which rebuilds keep.
if(DEFINED ENV{CODESIGN_IDENTITY} AND NOT "$ENV{CODESIGN_IDENTITY}" STREQUAL "")
  set(tovarek_default_identity "$ENV{CODESIGN_IDENTITY}")
else()
  set(tovarek_default_identity "-")
endif()
set(TOVAREK_CODESIGN_IDENTITY "${tovarek_default_identity}" CACHE STRING "codesign identity for Tovarek.app; - signs ad hoc")

# Makes the executable target the application bundle bin/Tovarek.app. Called from the directory
# that defines the target, as custom commands on a target must be.
function(tovarek_macos_bundle target)
  # Written here by the same function the tests run, then copied into the bundle by CMake.
  set(info_plist ${CMAKE_CURRENT_BINARY_DIR}/Info.plist)
  tovarek_write_info_plist(${info_plist})
  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME Tovarek
    MACOSX_BUNDLE_INFO_PLIST ${info_plist})

  # The bundle icon, made from assets/icon.png (1024 x 1024) with the system's sips and iconutil:
  # an .iconset folder holds each size at 1x and 2x under the names iconutil expects.
  set(icon_png ${CMAKE_SOURCE_DIR}/assets/icon.png)
  if(EXISTS ${icon_png})
    set(iconset ${CMAKE_CURRENT_BINARY_DIR}/Tovarek.iconset)
    set(icns ${CMAKE_CURRENT_BINARY_DIR}/Tovarek.icns)
    set(resize_commands)
    foreach(size 16 32 128 256 512)
      math(EXPR double "${size} * 2")
      list(APPEND resize_commands
        COMMAND sips -z ${size} ${size} ${icon_png} --out ${iconset}/icon_${size}x${size}.png
        COMMAND sips -z ${double} ${double} ${icon_png} --out ${iconset}/icon_${size}x${size}@2x.png)
    endforeach()
    add_custom_command(OUTPUT ${icns}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${iconset}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${iconset}
      ${resize_commands}
      COMMAND iconutil -c icns -o ${icns} ${iconset}
      DEPENDS ${icon_png}
      COMMENT "Making Tovarek.icns from assets/icon.png"
      VERBATIM)
    target_sources(${target} PRIVATE ${icns})
    set_source_files_properties(${icns} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  else()
    message(WARNING "assets/icon.png is missing: Tovarek.app gets no icon")
  endif()

  # Seals the executable, Info.plist and the icon into one signature.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND codesign --force --sign ${TOVAREK_CODESIGN_IDENTITY} $<TARGET_BUNDLE_DIR:${target}>
    VERBATIM)
endfunction()
