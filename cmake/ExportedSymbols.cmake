# A shared library exports only the names its linker version script lists
# under "global:": on ELF through the script itself, on Windows through a
# module-definition file made from the same list.
function(kx_export_only target map)
  if(WIN32)
    file(READ ${map} text)
    string(REGEX REPLACE ".*global:(.*)local:.*" "\\1" names "${text}")
    string(REGEX REPLACE "/\\*[^*]*\\*/" "" names "${names}")
    string(REGEX REPLACE "[ \t\r\n;]+" "\n  " names "${names}")
    set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    file(CONFIGURE OUTPUT ${def} CONTENT "EXPORTS${names}\n")
    target_sources(${target} PRIVATE ${def})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  else()
    set_property(TARGET ${target} APPEND_STRING PROPERTY LINK_FLAGS
      " -Wl,--version-script=${map} -Wl,--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
endfunction()
