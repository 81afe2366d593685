# Windows: the installer and the portable zip of tovarek.exe, Tovarek-<version>-setup.exe and
# Tovarek-<version>-portable.zip in the build folder, made by scripts/package-windows (makensis
# with packaging/windows/tovarek.nsi, and zip) whenever tovarek.exe or what goes beside it changed.
# Included by the top-level CMakeLists.txt after cmake/windows.cmake.

set(windows_package_base ${CMAKE_BINARY_DIR}/Tovarek-${TOVAREK_VERSION})
set(windows_packaging ${PROJECT_SOURCE_DIR}/packaging/windows)
add_custom_command(
  OUTPUT ${windows_package_base}-setup.exe ${windows_package_base}-portable.zip
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/package-windows $<TARGET_FILE:tovarek>
          ${TOVAREK_WINDOWS_THIRD_PARTY} ${CMAKE_BINARY_DIR} ${TOVAREK_VERSION}
  DEPENDS tovarek ${PROJECT_SOURCE_DIR}/scripts/package-windows ${windows_packaging}/tovarek.nsi
          ${windows_packaging}/README.txt ${windows_packaging}/Boost-licence.txt ${PROJECT_SOURCE_DIR}/assets/icon.png
          ${PROJECT_SOURCE_DIR}/assets/page/vendor/sha256.LICENSE.txt ${PROJECT_SOURCE_DIR}/assets/page/vendor/nacl.LICENSE.txt
  COMMENT "Making the Windows installer and the portable zip"
  VERBATIM)
add_custom_target(windows_packages ALL
  DEPENDS ${windows_package_base}-setup.exe ${windows_package_base}-portable.zip)
