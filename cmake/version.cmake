# The version of Tovarek: the packages' version and Tovarek.app's CFBundleShortVersionString
# both come from here. Read by the top-level CMakeLists.txt and, as a script, by info_plist.cmake.
set(TOVAREK_VERSION 1.0.0)
