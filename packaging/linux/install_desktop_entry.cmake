# Runs at install time (cmake --install, make install, CPack): writes the desktop entry with the
# agent's absolute path under the prefix being installed to, so that the menu starts the agent
# even where that bin/ is not on the search path. Set before this runs: TOVAREK_DESKTOP_TEMPLATE
# and TOVAREK_DESKTOP_STAGING (a folder of the build tree).

set(agent "${CMAKE_INSTALL_PREFIX}/bin/tovarek")
if(agent MATCHES "^[A-Za-z0-9/._+-]+$")
  set(TOVAREK_DESKTOP_EXEC "${agent}")
else()
  # Quoted; inside quotes a desktop entry reserves " ` $ and \, each escaped by a
  # backslash, and the value's own escaping then doubles every backslash. % is doubled.
  string(REPLACE "\\" "\\\\\\\\" quoted "${agent}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(TOVAREK_DESKTOP_EXEC "\"${quoted}\"")
endif()

configure_file("${TOVAREK_DESKTOP_TEMPLATE}" "${TOVAREK_DESKTOP_STAGING}/tovarek.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${TOVAREK_DESKTOP_STAGING}/tovarek.desktop")
