# `cpack -G ZIP` in the Windows build folder makes quillo-cli-<version>-win64.zip: the
# exe, its manual page as text and a README for Windows users.

# The manual page as plain text, made with the build host's groff.
find_program(QUILLO_GROFF groff)
set(quillo_manual_text ${CMAKE_BINARY_DIR}/quillo-cli.txt)
if(QUILLO_GROFF)
  add_custom_command(OUTPUT ${quillo_manual_text}
    COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1 ${QUILLO_GROFF} -t -man -Tascii -P-c -P-b -P-u
            ${PROJECT_SOURCE_DIR}/data/quillo-cli.1 > ${quillo_manual_text}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/quillo-cli.1
    VERBATIM)
  add_custom_target(quillo_manual_text ALL DEPENDS ${quillo_manual_text})
  install(FILES ${quillo_manual_text} DESTINATION .)
else()
  message(STATUS "groff not found: the Windows package goes without the manual as text")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/windows/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quillo-cli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillo developers")
set(CPACK_PACKAGE_FILE_NAME quillo-cli-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
