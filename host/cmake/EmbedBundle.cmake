# embed_bundle(<target> UI_DIR <dir> ICON_DIR <dir>)
# Puts the UI bundle and the icons into the executable as a GResource,
# registered at start-up:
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
  # The bundle is compiled into one GResource file, which the assembler
  # copies into the executable as it stands (.incbin): a compiler given the
  # same bytes as C string literals spends seconds per megabyte on them, and
  # the bundle carries megabytes of WebAssembly.
  set(blob "${CMAKE_CURRENT_BINARY_DIR}/bundle.gresource")
  add_custom_command(
    OUTPUT "${blob}"
    COMMAND ${GLIB_COMPILE_RESOURCES} --target=${blob} ${xml_file}
    DEPENDS "${xml_file}" ${deps}
    COMMENT "Embedding the UI bundle")
  # The source that pulls the file in is written after it, with the file's
  # digest inside: compiler caches see only the source, so a new bundle must
  # change it. Its own object, not part of a unity batch, for the same reason.
  set(source "${CMAKE_CURRENT_BINARY_DIR}/bundle_resources.c")
  add_custom_command(
    OUTPUT "${source}"
    COMMAND ${CMAKE_COMMAND} -DBLOB=${blob} -DTEMPLATE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bundle_resources.c.in
            -DOUTPUT=${source} -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WriteBundleSource.cmake"
    DEPENDS "${blob}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bundle_resources.c.in"
            "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/WriteBundleSource.cmake")
  set_source_files_properties("${source}" PROPERTIES LANGUAGE C SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE "${source}")
  target_link_libraries(${target} PRIVATE PkgConfig::GLIB)
endfunction()
