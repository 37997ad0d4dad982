# cmake -P: installs the build into a fresh prefix under /tmp (where an
# ordinary user may go, whatever the folders above the build are) and checks
# the installed tree there.
execute_process(COMMAND mktemp -d /tmp/kx-installed-XXXXXX OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND chmod 755 ${work})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/prefix
  OUTPUT_QUIET RESULT_VARIABLE installed)
if(installed EQUAL 0)
  execute_process(COMMAND ${CHECK} ${work}/prefix ${work}/check RESULT_VARIABLE checked)
endif()
file(REMOVE_RECURSE ${work})
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
elseif(NOT checked EQUAL 0)
  message(FATAL_ERROR "the installed tree failed its checks")
endif()
