# The oldest macOS that Tovarek.app runs on: the compiler's deployment target (set from it before
# project() in CMakeLists.txt) and LSMinimumSystemVersion in Info.plist both come from here.
# macOS 11 is the first to run on Apple silicon; every API newer than it is called behind
# @available.
set(TOVAREK_MACOS_MINIMUM 11.0)
