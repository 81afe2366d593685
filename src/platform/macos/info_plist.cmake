# Tovarek.app's Info.plist, written from Info.plist.in. platform.cmake includes this file for the
# bundle; the tests run it as a script on every system, so that the keys are checked on Linux too:
#   cmake -DOUTPUT=<path> -P info_plist.cmake

# LSMinimumSystemVersion: the same value as the deployment target the code is compiled for.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/macos_minimum.cmake)
# CFBundleShortVersionString: the packages' version.
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/version.cmake)

function(tovarek_write_info_plist output)
  if(NOT DEFINED TOVAREK_BUNDLE_ID)
    set(TOVAREK_BUNDLE_ID "dev.tovarek.agent")
  endif()
  set(TOVAREK_BUNDLE_NAME Tovarek)
  set(TOVAREK_BUNDLE_EXECUTABLE Tovarek)
  set(TOVAREK_BUNDLE_ICON_FILE Tovarek.icns)
  set(TOVAREK_BUNDLE_SHORT_VERSION ${TOVAREK_VERSION})
  set(TOVAREK_BUNDLE_VERSION 1)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Info.plist.in ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED OUTPUT)
  tovarek_write_info_plist(${OUTPUT})
endif()
