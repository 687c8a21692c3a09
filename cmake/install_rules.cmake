# Install layout (GNUInstallDirs) and the Debian package built by CPack.
#
#   bin/                      krterm, krxfer, krhost, krcfg, orvena-install
#   share/krterm/             the data files krterm looks up (KEYLIST, KR.MDM),
#                             the terminfo source and the local host's VT102.EMU
#   lib/krterm/               the Orvena installer with its unpack program and
#                             archives beside it, as it expects them; on PATH
#                             it would hide the system's own `install`, so a
#                             launcher, orvena-install, runs it
#   share/applications/, share/icons/hicolor/scalable/apps/
#   share/man/man1, man5      the manual pages, compressed
#   share/doc/krterm/         copyright and changelog.Debian.gz

set(KR_PKG_LIBDIR "lib/krterm")
set(KR_PKG_DATADIR "${CMAKE_INSTALL_DATADIR}/krterm")

install(TARGETS krterm krhost krcfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/KEYLIST ${CMAKE_BINARY_DIR}/KR.MDM
              ${CMAKE_SOURCE_DIR}/data/krterm.terminfo ${CMAKE_SOURCE_DIR}/data/localhost_vt102.emu
        DESTINATION ${KR_PKG_DATADIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/krterm.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/krterm.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages, compressed at build time (gzip -n: no name or time stamp, so
# the same source gives the same file).
find_program(KR_GZIP gzip REQUIRED)
set(kr_man_pages krterm.1 krhost.1 krcfg.1 krterm-files.5)
if(KR_DESKTOP)
  list(APPEND kr_man_pages krxfer.1 orvena-install.1)
endif()
set(kr_man_outputs "")
foreach(page ${kr_man_pages})
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${KR_GZIP} -9nc ${CMAKE_SOURCE_DIR}/man/${page} > ${out}
                     DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}
                     VERBATIM)
  list(APPEND kr_man_outputs ${out})
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(kr_man_pages ALL DEPENDS ${kr_man_outputs})

# The Debian package's documents: the copyright file and the changelog, whose
# version is the project's.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   COMMAND ${KR_GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
                           > ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
                   VERBATIM)
add_custom_target(kr_package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/krterm)

if(KR_DESKTOP)
  install(TARGETS krxfer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/data/krxfer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/krxfer.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  # The installer finds its unpack program and the archives beside itself.
  install(TARGETS kr_install RUNTIME DESTINATION ${KR_PKG_LIBDIR})
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/install/unpack DESTINATION ${KR_PKG_LIBDIR})
  foreach(n 0 1 2 3 4 5)
    install(FILES ${CMAKE_BINARY_DIR}/install/BUNDLE${n} DESTINATION ${KR_PKG_LIBDIR})
  endforeach()
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/orvena-install DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Everything the package installs, so scripts/package.sh can build just that.
add_custom_target(kr_package_files)
add_dependencies(kr_package_files krterm krhost krcfg kr_modem_database kr_man_pages kr_package_docs)
if(KR_DESKTOP)
  add_dependencies(kr_package_files krxfer kr_install kr_install_distribution)
endif()

# The Debian package.  Its dependencies come from the libraries the programs
# link (dpkg-shlibdeps); the file name is krterm_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krterm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrune")
set(CPACK_PACKAGE_CONTACT "Kestrune maintainers <maintainers@kestrune.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode terminal for serial lines, modems and sockets")
# The summary above is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "krterm is a full-screen terminal for serial ports, modems (real ones or a
built-in virtual modem that dials telnet, TCP and ssh hosts) and Unix
socket lines, with ANSI, VT-102, Avatar and TTY emulations, Zmodem, Ymodem
and Xmodem transfers, a dialing directory, scroll-back, capture, key macros,
translate tables and REXX scripting.
.
The package also holds krxfer, a desktop window showing a running
transfer's progress, krhost, a local host serving a shell on a socket, krcfg,
which reads and sets configuration fields from the shell, and the Orvena
installer (orvena-install).")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A new configuration's editor may be sensible-editor; the rest is added by
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sensible-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "lrzsz, libarchive-tools")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssh-client")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
include(CPack)
