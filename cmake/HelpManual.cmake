# The HTML user manual (app/help/) is copied beside an executable at build time, so that
# the window's Help button finds it in the build tree as it does when installed.
#
#   quillo_copy_help_manual(<target>)
include_guard(GLOBAL)

function(quillo_copy_help_manual target)
  set(QUILLO_HELP_SOURCE_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../app/help)
  file(GLOB files CONFIGURE_DEPENDS ${QUILLO_HELP_SOURCE_DIR}/*.html ${QUILLO_HELP_SOURCE_DIR}/*.css
    ${QUILLO_HELP_SOURCE_DIR}/*.png ${QUILLO_HELP_SOURCE_DIR}/*.svg)
  set(outputs)
  foreach(f ${files})
    get_filename_component(name ${f} NAME)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${out}
      DEPENDS ${f} VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target}_help_manual DEPENDS ${outputs})
  add_dependencies(${target} ${target}_help_manual)
endfunction()
