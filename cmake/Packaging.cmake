# `cpack -G DEB` in the build folder makes quillo_<version>_<arch>.deb from the install rules.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillo developers")
set(CPACK_PACKAGE_CONTACT "The Quillo developers <quillo@example.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.com/quillo/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop network utility: ping, address ranges, TCP ports, DNS")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillo answers the everyday questions about a computer's place on the network
from one window: its name and its local and public IPv4 addresses, whether an
address answers a ping and which addresses of a range answer, which TCP
endpoints exist and which program owns each, which local ports are free, what a
host name resolves to, and the system's own interface and route report. Results
can be printed or saved as RTF or HTML. quillo-cli runs the same checks from a
terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the executables link come from dpkg-shlibdeps; what is loaded at run
# time is named here: the Qt platform and SVG plugins (the window and tray icon),
# iproute2, whose `ip` makes the system network report, and libcap2-bin, whose
# `setcap` gives the ICMP helper its capability when the package is configured.
# libcurl is loaded at run time on the first fetch, so the library scan cannot see it.
set(quillo_runtime_depends "libcurl4, qt6-qpa-plugins, libqt6svg6, iproute2, libcap2-bin")
find_program(QUILLO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUILLO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${quillo_runtime_depends}")
else()
  # Without dpkg-dev the linked libraries are listed by hand.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, libqt6printsupport6, ${quillo_runtime_depends}")
endif()
# The help manual opens in the desktop's browser; the public address is fetched over TLS.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
