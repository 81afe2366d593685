# Linux: what `make install` adds beside the agent and its helpers (a desktop entry and the icon
# at the usual sizes), and the Debian package CPack makes of it (`make package`, `cpack -G DEB`).
# Included by the top-level CMakeLists.txt.

# The icon sizes of the hicolor theme, made from the 1024 x 1024 assets/icon.png with ImageMagick
# (scripts/install-deps installs it), inside the build tree in the layout they are installed in.
set(tovarek_icon_sizes 16 22 24 32 48 64 128 256 512)
set(tovarek_icon_source ${PROJECT_SOURCE_DIR}/assets/icon.png)
set(tovarek_icon_root ${CMAKE_BINARY_DIR}/share/icons/hicolor)
find_program(TOVAREK_CONVERT NAMES convert convert-im6.q16)
if(TOVAREK_CONVERT)
  set(icon_files)
  foreach(size ${tovarek_icon_sizes})
    set(icon ${tovarek_icon_root}/${size}x${size}/apps/tovarek.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${tovarek_icon_root}/${size}x${size}/apps
      # -strip drops the time stamps, so that the same icon makes the same file.
      COMMAND ${TOVAREK_CONVERT} ${tovarek_icon_source} -resize ${size}x${size} -strip ${icon}
      DEPENDS ${tovarek_icon_source}
      VERBATIM)
    list(APPEND icon_files ${icon})
  endforeach()
  add_custom_target(tovarek_icons ALL DEPENDS ${icon_files} COMMENT "Making the icon sizes")
  install(DIRECTORY ${tovarek_icon_root}/ DESTINATION share/icons/hicolor)
else()
  message(WARNING "ImageMagick's convert was not found: `make install` installs no icon "
                  "(scripts/install-deps installs imagemagick)")
endif()

install(CODE "set(TOVAREK_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/linux/tovarek.desktop.in\")
set(TOVAREK_DESKTOP_STAGING \"${CMAKE_BINARY_DIR}/packaging\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/packaging/linux/install_desktop_entry.cmake)

# The Debian package: tovarek_<version>_<arch>.deb in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovarek)
set(CPACK_PACKAGE_VERSION ${TOVAREK_VERSION})
set(CPACK_PACKAGE_CONTACT "Tovarek maintainers <maintainers@tovarek.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "use a phone as a touchpad and keyboard for this computer")
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop agent that a phone app finds on the local network: it accepts the phone's \
connection and turns its messages into pointer motion, clicks, scrolling, keys, typed text \
and system actions on the X display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binaries (dpkg-shlibdeps); the programs the agent and its helpers
# start do not: ifconfig for the addresses, pactl for the volume keys, and the fonts it draws with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "net-tools, pulseaudio-utils, fonts-dejavu-core")
# No maintainer scripts: the menu and icon caches are refreshed by the dpkg triggers of
# desktop-file-utils and hicolor-icon-theme where those are installed.
include(CPack)
