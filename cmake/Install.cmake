# Where `cmake --install` puts everything besides the two executables (their
# rules live beside their targets): desktop entry, icons, AppStream metainfo,
# the quillo-cli man page and the HTML help manual.

set(QUILLO_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
# The window looks for its manual here, relative to its own folder (../share/quillo/help).
set(QUILLO_HELP_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/quillo/help)

install(FILES ${QUILLO_DATA_DIR}/quillo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILLO_DATA_DIR}/com.example.Quillo.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# One scalable icon (the same file the window shows) and the rendered PNG sizes.
install(FILES ${PROJECT_SOURCE_DIR}/app/icons/quillo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${QUILLO_DATA_DIR}/icons/hicolor/${size}x${size}/apps/quillo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Man pages go in compressed, as Debian packages carry them; -n keeps the
# gzip header free of the time stamp so the package builds reproducibly.
find_program(QUILLO_GZIP gzip REQUIRED)
set(QUILLO_MAN_PAGE ${PROJECT_BINARY_DIR}/data/quillo-cli.1.gz)
add_custom_command(OUTPUT ${QUILLO_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data
  COMMAND ${QUILLO_GZIP} -9 -n -c ${QUILLO_DATA_DIR}/quillo-cli.1 > ${QUILLO_MAN_PAGE}
  DEPENDS ${QUILLO_DATA_DIR}/quillo-cli.1
  COMMENT "Compressing the quillo-cli man page"
  VERBATIM)
add_custom_target(quillo_man_page ALL DEPENDS ${QUILLO_MAN_PAGE})
install(FILES ${QUILLO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The help manual: whatever the help folder holds (the HTML page and its pictures).
file(GLOB QUILLO_HELP_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/app/help/*.html ${PROJECT_SOURCE_DIR}/app/help/*.css
  ${PROJECT_SOURCE_DIR}/app/help/*.png ${PROJECT_SOURCE_DIR}/app/help/*.svg)
if(QUILLO_HELP_FILES)
  install(FILES ${QUILLO_HELP_FILES} DESTINATION ${QUILLO_HELP_INSTALL_DIR})
endif()
