# embed_bundle(<target> UI_DIR <dir> ICON_DIR <dir>)
# Compiles the UI bundle and the icons into the executable as a GResource:
# /com/orvadel/quenvar/ui/... and /com/orvadel/quenvar/icons/...
function(embed_bundle target)
  cmake_parse_arguments(E "" "UI_DIR;ICON_DIR" "" ${ARGN})
  if(NOT EXISTS "${E_UI_DIR}/index.html")
    message(FATAL_ERROR "The UI bundle is not built: ${E_UI_DIR}/index.html is missing. "
                        "Run `npm --prefix ui run build` first.")
  endif()
  find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
  file(GLOB_RECURSE ui_files CONFIGURE_DEPENDS RELATIVE "${E_UI_DIR}" "${E_UI_DIR}/*")
  file(GLOB icon_files CONFIGURE_DEPENDS RELATIVE "${E_ICON_DIR}" "${E_ICON_DIR}/*.png")
  list(SORT ui_files)
  set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n")
  string(APPEND xml "  <gresource prefix=\"/com/orvadel/quenvar/ui\">\n")
  set(deps "")
  foreach(f IN LISTS ui_files)
    string(APPEND xml "    <file alias=\"${f}\">${E_UI_DIR}/${f}</file>\n")
    list(APPEND deps "${E_UI_DIR}/${f}")
  endforeach()
  string(APPEND xml "  </gresource>\n  <gresource prefix=\"/com/orvadel/quenvar/icons\">\n")
  foreach(f IN LISTS icon_files)
    string(APPEND xml "    <file alias=\"${f}\">${E_ICON_DIR}/${f}</file>\n")
    list(APPEND deps "${E_ICON_DIR}/${f}")
  endforeach()
  string(APPEND xml "  </gresource>\n</gresources>\n")
  set(xml_file "${CMAKE_CURRENT_BINARY_DIR}/bundle.gresource.xml")
  file(CONFIGURE OUTPUT "${xml_file}" CONTENT "${xml}" @ONLY)
  set(source "${CMAKE_CURRENT_BINARY_DIR}/bundle_resources.c")
  add_custom_command(
    OUTPUT "${source}"
    COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --target=${source} ${xml_file}
    DEPENDS "${xml_file}" ${deps}
    COMMENT "Embedding the UI bundle")
  # Generated data: one long string literal per file.
  set_source_files_properties("${source}" PROPERTIES LANGUAGE C COMPILE_OPTIONS "-w")
  target_sources(${target} PRIVATE "${source}")
endfunction()
