# libqrencode 4.1.1's library sources (its tools and tests left out), built as a static library
# under the target name that pkg-config gives it on Linux: for the Mac app and the Windows build,
# which carry it inside.
function(add_static_qrencode dir)
  add_library(qrencode STATIC EXCLUDE_FROM_ALL
    ${dir}/bitstream.c ${dir}/mask.c ${dir}/mmask.c ${dir}/mqrspec.c ${dir}/qrencode.c ${dir}/qrinput.c
    ${dir}/qrspec.c ${dir}/rsecc.c ${dir}/split.c)
  target_include_directories(qrencode SYSTEM PUBLIC ${dir})
  target_compile_definitions(qrencode PRIVATE HAVE_STRDUP=1 STATIC_IN_RELEASE=static
    MAJOR_VERSION=4 MINOR_VERSION=1 MICRO_VERSION=1 VERSION="4.1.1")
  target_compile_options(qrencode PRIVATE -w)
  add_library(PkgConfig::QRENCODE ALIAS qrencode)
endfunction()
