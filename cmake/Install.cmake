# Where `cmake --install` puts everything besides the executables (their rules
# live beside their targets): desktop entry, icons, AppStream metainfo, the man
# pages, the package's documents and the HTML help manual.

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
# quillo_gzip(SOURCE OUTPUT): OUTPUT is SOURCE compressed, remade when SOURCE changes.
function(quillo_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data
    COMMAND ${QUILLO_GZIP} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()
set(QUILLO_MAN_PAGES ${PROJECT_BINARY_DIR}/data/quillo.1.gz ${PROJECT_BINARY_DIR}/data/quillo-cli.1.gz)
quillo_gzip(${QUILLO_DATA_DIR}/quillo.1 ${PROJECT_BINARY_DIR}/data/quillo.1.gz)
quillo_gzip(${QUILLO_DATA_DIR}/quillo-cli.1 ${PROJECT_BINARY_DIR}/data/quillo-cli.1.gz)
install(FILES ${QUILLO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's documents: the machine-readable copyright file and the changelog, whose
# newest entry carries this version; lintian overrides, each with its reason.
set(QUILLO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quillo)
configure_file(${QUILLO_DATA_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/data/changelog @ONLY)
quillo_gzip(${PROJECT_BINARY_DIR}/data/changelog ${PROJECT_BINARY_DIR}/data/changelog.gz)
add_custom_target(quillo_compressed_docs ALL DEPENDS ${QUILLO_MAN_PAGES} ${PROJECT_BINARY_DIR}/data/changelog.gz)
install(FILES ${QUILLO_DATA_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/data/changelog.gz
  DESTINATION ${QUILLO_DOC_DIR})
install(FILES ${QUILLO_DATA_DIR}/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quillo)

# The help manual: whatever the help folder holds (the HTML page and its pictures).
file(GLOB QUILLO_HELP_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/app/help/*.html ${PROJECT_SOURCE_DIR}/app/help/*.css
  ${PROJECT_SOURCE_DIR}/app/help/*.png ${PROJECT_SOURCE_DIR}/app/help/*.svg)
if(QUILLO_HELP_FILES)
  install(FILES ${QUILLO_HELP_FILES} DESTINATION ${QUILLO_HELP_INSTALL_DIR})
endif()
