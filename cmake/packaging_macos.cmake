# macOS: `make install` puts Tovarek.app into the prefix (/Applications by convention), and
# `make package` (`cpack -G DragNDrop`) makes Tovarek-<version>.dmg of it: the app beside a link
# to /Applications, to drag it onto. Included by the top-level CMakeLists.txt.

install(TARGETS tovarek BUNDLE DESTINATION .)

# The codesign arguments as words of the install script below, each quoted.
set(tovarek_codesign_words "")
foreach(word IN LISTS TOVAREK_CODESIGN_ARGS)
  string(APPEND tovarek_codesign_words " \"${word}\"")
endforeach()

# The installed copy is checked and signed again. fixup_bundle copies any library from outside
# the system into Contents/Frameworks with an @rpath name (none when GLFW and libqrencode are
# linked statically, as from scripts/install-deps' checkouts) and stops the install if a
# reference outside the bundle and the system remains; then the bundle is signed as the build
# signs it, since changing a file in it breaks the earlier signature.
install(CODE "
  include(BundleUtilities)
  set(app \"\${CMAKE_INSTALL_PREFIX}/Tovarek.app\")
  if(DEFINED ENV{DESTDIR})
    set(app \"\$ENV{DESTDIR}\${app}\")
  endif()
  fixup_bundle(\"\${app}\" \"\" \"\")
  execute_process(COMMAND codesign${tovarek_codesign_words} \"\${app}\"
                  RESULT_VARIABLE signed)
  if(NOT signed EQUAL 0)
    message(FATAL_ERROR \"codesign could not sign \${app}\")
  endif()
")

set(CPACK_GENERATOR DragNDrop)
set(CPACK_PACKAGE_NAME Tovarek)
set(CPACK_PACKAGE_VERSION ${TOVAREK_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tovarek-${CPACK_PACKAGE_VERSION})
set(CPACK_DMG_VOLUME_NAME Tovarek)
set(CPACK_DMG_FORMAT UDZO)
# With a signing identity the disk image is signed too (after CPack made it), so that Gatekeeper
# can check it and the notary service accept it; an ad hoc signature would add nothing to a disk
# image, which is left unsigned then.
set(CPACK_TOVAREK_CODESIGN_IDENTITY "${TOVAREK_CODESIGN_IDENTITY}")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/sign_disk_image.cmake)
include(CPack)
