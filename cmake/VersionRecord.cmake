# The version record every executable carries: a small text of "query path=value"
# lines in the ELF section .quillo.version, made from the project version at configure
# time. version/VersionRecord reads it back from the file.
#
#   quillo_embed_version_record(<target> [RECORD <template>] [DESCRIPTION <text>])
#
# RECORD names another template (the version reader's tests use their own records);
# @-variables in it are replaced as in configure_file(@ONLY).
include_guard(GLOBAL)

function(quillo_embed_version_record target)
  cmake_parse_arguments(R "" "RECORD;DESCRIPTION" "" ${ARGN})
  if(NOT R_RECORD)
    set(R_RECORD ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionRecord.txt.in)
  endif()
  if(NOT R_DESCRIPTION)
    set(R_DESCRIPTION "Quillo network utility")
  endif()
  # The names the template uses.
  set(QUILLO_RECORD_VERSION ${PROJECT_VERSION})
  set(QUILLO_RECORD_TARGET ${target})
  set(QUILLO_RECORD_DESCRIPTION ${R_DESCRIPTION})
  set(QUILLO_RECORD_YEAR 2026)

  set(record ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.txt)
  configure_file(${R_RECORD} ${record} @ONLY NEWLINE_STYLE UNIX)
  file(READ ${record} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," QUILLO_RECORD_BYTES "${hex}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_record.cpp)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionRecord.cpp.in ${source} @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()
