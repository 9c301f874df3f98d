# What a user's system gets beside the programs: the desktop entry, the icon
# in the hicolor theme, the manual pages, the lookup service's systemd unit,
# and the Debian package that CPack builds from all of it (scripts/package).
include_guard(GLOBAL)

set(MIRAVEL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# --- manual pages: version filled in, compressed as Debian installs them ---
set(miravel_manual_pages miravel.1 miravel-xm.1 miravel-ip-service.1)
set(miravel_compressed_pages)
foreach(page IN LISTS miravel_manual_pages)
  set(filled ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
  configure_file(${MIRAVEL_PACKAGING_DIR}/man/${page} ${filled} @ONLY)
  # -n keeps the name and time out of the archive, so rebuilds are identical.
  add_custom_command(OUTPUT ${filled}.gz
    COMMAND gzip -9nf -k ${filled}
    DEPENDS ${filled}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND miravel_compressed_pages ${filled}.gz)
endforeach()
add_custom_target(miravel_manual_pages ALL DEPENDS ${miravel_compressed_pages})
install(FILES ${miravel_compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- copyright and changelog, where Debian keeps them ---
# The changelog's date is the last commit's, so it changes only with the
# sources; outside a clone, the day of configuring.
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE MIRAVEL_PACKAGE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT MIRAVEL_PACKAGE_DATE)
  string(TIMESTAMP MIRAVEL_PACKAGE_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
endif()
configure_file(${MIRAVEL_PACKAGING_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nf -k ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(miravel_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${MIRAVEL_PACKAGING_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/miravel)

# --- desktop entry and icon (the window program only) ---
if(MIRAVEL_WITH_DESKTOP)
  install(FILES ${MIRAVEL_PACKAGING_DIR}/miravel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/src/resources/pictures/miravel-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME miravel.png)
  endforeach()
endif()

# --- systemd unit of the lookup service: installed, never enabled ---
# Its program's path is known only when installing (CPack installs under
# /usr whatever the build's prefix), so the unit is written then.
set(miravel_unit ${CMAKE_CURRENT_BINARY_DIR}/packaging/miravel-ip-service.service)
install(CODE "
  set(MIRAVEL_UNIT_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${MIRAVEL_PACKAGING_DIR}/miravel-ip-service.service.in\" \"${miravel_unit}\" @ONLY)
")
install(FILES ${miravel_unit} DESTINATION lib/systemd/system)

# --- Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME miravel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dorvane")
set(CPACK_PACKAGE_CONTACT "Dorvane <contacto@miravel.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calculadora de direcciones IPv4")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Miravel muestra una dirección IPv4 como número decimal, como pares\n\
hexadecimales y como enlace hexadecimal, y busca la IP pública y el nombre\n\
del equipo. Incluye miravel --calc para la línea de órdenes, miravel-xm\n\
(información, conversión a WAV y reproducción de módulos XM) y\n\
miravel-ip-service, el servicio web de la búsqueda.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link come from dpkg-shlibdeps. What they
# load or run by name does not show there: Qt's X11 platform plugin and GIF
# reader are in libqt6gui6, which the linked libraries already bring; the
# Liberation fonts the windows are drawn in and Qt's Spanish translation (the
# toolkit's own texts, such as the message box's "Aceptar") are added here,
# and xdg-open for the links is recommended. Native Wayland windows need
# qt6-wayland, and are asked for with QT_QPA_PLATFORM=wayland: where both an X
# server and a Wayland compositor are there the program asks for X11
# (Xwayland) by itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
include(CPack)
