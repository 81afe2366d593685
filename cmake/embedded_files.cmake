# What the agent carries inside it: the touchpad page it serves to phone browsers and the
# window's images, each written into a C++ source by assets/embed.cmake at build time. Sets
# embedded_page (for the link library) and embedded_assets (for the ui library), generated in
# the including folder's build folder.
set(assets_dir ${PROJECT_SOURCE_DIR}/assets)
set(page_dir ${assets_dir}/page)
set(page_files index_html=${page_dir}/index.html touchpad_css=${page_dir}/touchpad.css
    touchpad_js=${page_dir}/touchpad.js pairing_js=${page_dir}/pairing.js
    sha256_js=${page_dir}/vendor/sha256.js nacl_js=${page_dir}/vendor/nacl-fast.js manifest=${page_dir}/manifest.webmanifest
    icon_png=${assets_dir}/icon.png)
set(embedded_page ${CMAKE_CURRENT_BINARY_DIR}/embedded_page.cpp)
string(REPLACE ";" "$<SEMICOLON>" page_entries "${page_files}")
set(page_paths ${page_files})
list(TRANSFORM page_paths REPLACE "^[a-z0-9_]+=" "")
add_custom_command(
  OUTPUT ${embedded_page}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${embedded_page} "-DENTRIES=${page_entries}"
          -DHEADER=link/page_files.h -DNAMESPACE=tovarek::page_files -P ${assets_dir}/embed.cmake
  DEPENDS ${page_paths} ${assets_dir}/embed.cmake
  COMMENT "Embedding the touchpad page"
  VERBATIM)

set(embedded_assets ${CMAKE_CURRENT_BINARY_DIR}/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${embedded_assets}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${embedded_assets}
          "-DENTRIES=app_icon_png=${assets_dir}/icon.png$<SEMICOLON>header_icon_png=${assets_dir}/header-icon.png"
          -P ${assets_dir}/embed.cmake
  DEPENDS ${assets_dir}/icon.png ${assets_dir}/header-icon.png ${assets_dir}/embed.cmake
  COMMENT "Embedding the application icon and the header image"
  VERBATIM)
