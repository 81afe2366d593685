# Run by CPack once the disk image is made (CPACK_POST_BUILD_SCRIPTS; CPack's configuration
# variables are set here): signs each .dmg with the identity Tovarek.app was signed with, unless
# that was ad hoc.
if(CPACK_TOVAREK_CODESIGN_IDENTITY STREQUAL "-" OR CPACK_TOVAREK_CODESIGN_IDENTITY STREQUAL "")
  message(STATUS "Disk image left unsigned: Tovarek.app is signed ad hoc")
  return()
endif()
foreach(image IN LISTS CPACK_PACKAGE_FILES)
  if(NOT image MATCHES "\\.dmg$")
    continue()
  endif()
  execute_process(COMMAND codesign --force --sign "${CPACK_TOVAREK_CODESIGN_IDENTITY}" --timestamp "${image}"
                  RESULT_VARIABLE signed)
  if(NOT signed EQUAL 0)
    message(FATAL_ERROR "codesign could not sign ${image}")
  endif()
  message(STATUS "Signed ${image}")
endforeach()
