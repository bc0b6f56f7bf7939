# Installation and the Debian package.
#
#   cmake --build --preset release --target package   ->  build/release/pellicor_<version>_<arch>.deb
#
# The package holds pellicor, pellicor-cli and pellicor-adapter-sim in /usr/bin, the desktop entry,
# the icon in the hicolor theme (drawn from the program's own icon), the AppStream metainfo with the
# screenshot, a man page for each program, the command line's bash completion, the watch's systemd unit
# template and an example of its configuration, the copyright and changelog files, and the
# Wireshark dissector for the frame console's captures in Wireshark's
# global Lua plugin folder. Its shared-library dependencies are worked out by dpkg-shlibdeps; it
# suggests tshark or wireshark, which read the captures.

include(GNUInstallDirs)

set(PELLICOR_PACKAGE_MAINTAINER "Pellicor maintainers <maintainers@pellicor.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
# The Debian package installs under /usr; `cmake --install` goes to CMAKE_INSTALL_PREFIX.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(PELLICOR_SCREENSHOT_URL
    "file://${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/pellicor/main-window.png"
    CACHE STRING "Where the AppStream metainfo finds the screenshot (the packaged copy by default)")

set(PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_BINARY ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS pellicor pellicor-cli pellicor-adapter-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icon at the sizes the menus and software centres ask for.
add_executable(pellicor-icon-png ${PACKAGING_SOURCE}/IconPng.cpp)
target_link_libraries(pellicor-icon-png PRIVATE pellicor_ui)
set(PACKAGING_OUTPUTS)
foreach(size 48 128 256)
  set(png ${PACKAGING_BINARY}/icons/${size}x${size}/pellicor.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_BINARY}/icons/${size}x${size}
    # Leak checking is for the tests: a sanitizer build draws the icon all the same.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:pellicor-icon-png> ${size} ${png}
    DEPENDS pellicor-icon-png
    COMMENT "Drawing the icon at ${size} pixels"
    VERBATIM)
  list(APPEND PACKAGING_OUTPUTS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Texts that carry the version, its date or the maintainer, and the compressed files of the
# package.
set(RELEASE_DATE "2026-12-16")  # of this version; the same day for the metainfo and changelog
set(RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")
set(PACKAGE_MAINTAINER ${PELLICOR_PACKAGE_MAINTAINER})
set(SCREENSHOT_URL ${PELLICOR_SCREENSHOT_URL})
configure_file(${PACKAGING_SOURCE}/pellicor.metainfo.xml.in
               ${PACKAGING_BINARY}/pellicor.metainfo.xml @ONLY)
configure_file(${PACKAGING_SOURCE}/copyright.in ${PACKAGING_BINARY}/copyright @ONLY)
configure_file(${PACKAGING_SOURCE}/changelog.in ${PACKAGING_BINARY}/changelog @ONLY)
foreach(page pellicor.1 pellicor-cli.1 pellicor-adapter-sim.1)
  configure_file(${PACKAGING_SOURCE}/${page} ${PACKAGING_BINARY}/${page} @ONLY)
endforeach()

find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(file pellicor.1 pellicor-cli.1 pellicor-adapter-sim.1 changelog)
  # -n: no name or time stamp inside, so the same input gives the same bytes.
  add_custom_command(OUTPUT ${PACKAGING_BINARY}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9nf -k ${PACKAGING_BINARY}/${file}
    DEPENDS ${PACKAGING_BINARY}/${file}
    VERBATIM)
  list(APPEND PACKAGING_OUTPUTS ${PACKAGING_BINARY}/${file}.gz)
endforeach()
add_custom_target(pellicor-packaging-files ALL DEPENDS ${PACKAGING_OUTPUTS})

install(FILES ${PACKAGING_SOURCE}/pellicor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_BINARY}/pellicor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/docs/main-window.png DESTINATION ${CMAKE_INSTALL_DATADIR}/pellicor)
install(FILES ${PACKAGING_BINARY}/pellicor.1.gz ${PACKAGING_BINARY}/pellicor-cli.1.gz
              ${PACKAGING_BINARY}/pellicor-adapter-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The command line's bash completion, written from its option tables (cli/Options.cpp).
# bash-completion finds a command's completion by the command's name.
add_executable(pellicor-cli-completion ${PACKAGING_SOURCE}/CompletionScript.cpp)
target_link_libraries(pellicor-cli-completion PRIVATE pellicor_cli)
set(completion ${PACKAGING_BINARY}/pellicor-cli.bash-completion)
add_custom_command(OUTPUT ${completion}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_BINARY}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:pellicor-cli-completion> ${completion}
  DEPENDS pellicor-cli-completion
  COMMENT "Writing the bash completion of pellicor-cli"
  VERBATIM)
add_custom_target(pellicor-cli-completion-script ALL DEPENDS ${completion})
install(FILES ${completion}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pellicor-cli)
# The dissector of the captures, where Wireshark and tshark load global Lua plugins from
# (`tshark -G folders`: "Global Lua Plugins"): /usr/lib/<multiarch>/wireshark/plugins on Debian.
set(PELLICOR_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
if(NOT PELLICOR_MULTIARCH)
  find_program(DPKG_ARCHITECTURE dpkg-architecture)
  if(DPKG_ARCHITECTURE)
    execute_process(COMMAND ${DPKG_ARCHITECTURE} -qDEB_HOST_MULTIARCH
                    OUTPUT_VARIABLE PELLICOR_MULTIARCH OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
if(PELLICOR_MULTIARCH)
  set(WIRESHARK_LUA_DIR lib/${PELLICOR_MULTIARCH}/wireshark/plugins)
else()
  set(WIRESHARK_LUA_DIR lib/wireshark/plugins)
endif()
install(FILES ${PACKAGING_SOURCE}/pellicor.lua DESTINATION ${WIRESHARK_LUA_DIR})
# The watch as a service: a unit template per serial port (systemd units of a package live in
# /lib/systemd/system on Debian), and an example of its configuration.
install(FILES ${PACKAGING_SOURCE}/pellicor-watch@.service DESTINATION /lib/systemd/system)
install(FILES ${PACKAGING_SOURCE}/watch.conf DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellicor/examples)
# The package's documentation folder carries the package's name (the project's is capitalised).
install(FILES ${PACKAGING_BINARY}/copyright ${PACKAGING_BINARY}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pellicor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellicor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pellicor maintainers")
set(CPACK_PACKAGE_CONTACT ${PELLICOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PELLICOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZigBee network tool for a serial host adapter
Pellicor talks to a ZigBee host adapter on an RS-232 line. It discovers the
routers and end devices of the network and lists them, keeps a name and serial
settings for each node, sends Digital and ADC requests and shows the replies,
sends files to end devices and saves the files they send, and finds and
configures the adapter itself. pellicor-cli does the same from scripts and
terminals, with JSON output.

Its frame console shows every frame on the line in hex and decoded, and saves
captures as pcapng; the package installs a Wireshark dissector for them.

The package also holds pellicor-adapter-sim, a simulated adapter with a sample
network on a pseudo-terminal, to try Pellicor without hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads the history's SQLite driver as a plugin, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tshark | wireshark")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
