# Installation layout and the two Debian packages built with CPack:
#   tarvo         the desktop client, its menu entry, icons and AppStream data
#   tarvo-server  the service, run by systemd as its own user
# scripts/package builds them from an existing build tree.
# Installed programs live under /usr, configuration under /etc, as the
# packages have them.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Installation prefix" FORCE)
endif()
include(GNUInstallDirs)

set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_gen ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_gen})

set(TARVO_APP_ID "com.tarvo.tarvo")
set(TARVO_PACKAGE_MAINTAINER "Tarvo developers <developers@tarvo.invalid>"
    CACHE STRING "Maintainer field of the Debian packages")
# The date of the packaged release, for the changelog and the AppStream data.
set(TARVO_RELEASE_DATE "2026-12-13")
set(TARVO_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 00:00:00 +0000")

# Compressed documents, as Debian wants them: gzip -9n (no name, no time
# stamp), so the same sources give the same bytes.
set(_gz_outputs)
function(tarvo_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
  set(_gz_outputs ${_gz_outputs} ${output} PARENT_SCOPE)
endfunction()

configure_file(${_pkg}/changelog.in ${_gen}/changelog @ONLY)
tarvo_gzip(${_gen}/changelog ${_gen}/changelog.gz)
configure_file(${_pkg}/man/tarvo.1.in ${_gen}/tarvo.1 @ONLY)
tarvo_gzip(${_gen}/tarvo.1 ${_gen}/tarvo.1.gz)
configure_file(${_pkg}/man/tarvo-server.1.in ${_gen}/tarvo-server.1 @ONLY)
tarvo_gzip(${_gen}/tarvo-server.1 ${_gen}/tarvo-server.1.gz)
add_custom_target(tarvo_package_files ALL DEPENDS ${_gz_outputs})

set(_components)

# ---- tarvo ---------------------------------------------------------------
if(TARGET tarvo)
  list(APPEND _components client)
  install(TARGETS tarvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
  # The marker that tells the client it was installed by the package manager
  # (program directory in the member's home, no self-update); found by the
  # client at "<bindir>/../share/tarvo/packaged".
  install(FILES ${_pkg}/packaged DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo COMPONENT client)
  install(FILES ${_pkg}/${TARVO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
  configure_file(${_pkg}/${TARVO_APP_ID}.metainfo.xml.in ${_gen}/${TARVO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${_gen}/${TARVO_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT client)
  install(DIRECTORY ${_pkg}/icons/hicolor
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT client)
  install(FILES ${_pkg}/deploy.ini DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/tarvo COMPONENT client)
  install(FILES ${_gen}/tarvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT client)
  install(FILES ${_pkg}/copyright ${_gen}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvo COMPONENT client)
endif()

# ---- tarvo-server --------------------------------------------------------
if(TARGET tarvo-server)
  list(APPEND _components server)
  install(TARGETS tarvo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${_pkg}/tarvo-server.service
          DESTINATION lib/systemd/system COMPONENT server)
  install(FILES ${_pkg}/tarvo-server.conf
          DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/tarvo-server COMPONENT server)
  install(FILES ${_gen}/tarvo-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
  install(FILES ${_pkg}/copyright ${_gen}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvo-server COMPONENT server)
endif()

# ---- CPack ---------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "Tarvo developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${_components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE tarvo)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the libraries actually linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME tarvo)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
"desktop client of the Tarvonet freight-matching service
Tarvo is the Linux desktop program of Tarvonet, an online freight-matching
service where shippers post cargo waiting for a truck and carriers post
trucks looking for a load. Members watch a live feed of postings for the
regions they choose, which rolls in new postings every few seconds and marks
postings that were closed or deleted; they publish postings of their own,
search, keep favourites and friends, and chat with other members.
.
The interface is in Chinese. The service it talks to is configured in
/etc/tarvo/deploy.ini; the package tarvo-server provides one.")
# The interface is Chinese: without a CJK font it is unreadable.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "fonts-wqy-zenhei | fonts-noto-cjk")
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_EXTRA ${_pkg}/client/conffiles)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tarvo-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
"reference service for the Tarvonet freight-matching client
tarvo-server answers every request the Tarvo desktop client makes: login and
registration, the live feed of cargo and truck postings with its new-page
polling and deleted/closed synchronisation, publishing, search, favourites,
friends, chat, web pages and the software update. It keeps its members and
postings in an SQLite database.
.
The package runs it as the systemd service tarvo-server.service under its
own system user, with the database under /var/lib/tarvo-server and its
command-line flags in /etc/tarvo-server/tarvo-server.conf. It can also seed
demo members and postings and simulate traffic for trying the client out.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${_pkg}/server/conffiles;${_pkg}/server/postinst;${_pkg}/server/prerm;${_pkg}/server/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
