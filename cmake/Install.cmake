# What `cmake --install` puts where (GNU layout under the prefix), and the
# Debian package CPack makes of it (scripts/package).
#
#   bin/                         rivulo, rivulo-cli, rivulo-skin, rivulo-sandbox,
#                                rivulo-service-kit
#   share/rivulo/catalogs/       the offline world's demo catalog
#   share/rivulo/rivulo.installed  the marker that makes the programs use the
#                                per-user data folder (src/files/folders.h)
#   share/applications/, share/metainfo/, share/icons/hicolor/
#                                the desktop entry, its AppStream metadata
#                                and the drawn icon in every size
#   share/man/man1/              a manual page per program, from its usage text
#   share/doc/rivulo/            README, the docs and the licence
#
# The default skin and the samples are resources of the programs.

# The maintainer named in the package and its change log; a build for
# distribution sets its own address.
set(RIVULO_MAINTAINER "Rivulo developers <rivulo@example.org>" CACHE STRING
    "the package's maintainer, name and mail address")
set(RIVULO_APP_ID org.rivulo.Rivulo)
# Debian keeps a package's documents in share/doc/<package>.
set(RIVULO_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rivulo)
set(_programs rivulo rivulo-cli rivulo-skin rivulo-sandbox rivulo-service-kit)
install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/sandbox/catalogs/demo.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rivulo/catalogs)

set(_marker ${CMAKE_BINARY_DIR}/rivulo.installed)
file(WRITE ${_marker}
     "The Rivulo programs beside this folder are an installed copy: they keep\n"
     "their working files in each user's data folder, never here.\n")
install(FILES ${_marker} DESTINATION ${CMAKE_INSTALL_DATADIR}/rivulo)

install(FILES ${PROJECT_SOURCE_DIR}/dist/${RIVULO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/${RIVULO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size IN LISTS RIVULO_ICON_SIZES)
  install(FILES ${RIVULO_ICON_DIR}/rivulo-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          RENAME rivulo.png)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${RIVULO_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${RIVULO_DOCDIR}
        PATTERN "CODING.md" EXCLUDE PATTERN "fuzzing.md" EXCLUDE)

if(WIN32)
  # The Qt libraries, plug-ins, the browser engine's process and Qt's
  # translations beside the programs (docs/windows.md).
  find_program(RIVULO_WINDEPLOYQT windeployqt HINTS ${QT6_INSTALL_PREFIX}/bin)
  if(RIVULO_WINDEPLOYQT)
    foreach(_program IN LISTS _programs)
      install(CODE "execute_process(COMMAND \"${RIVULO_WINDEPLOYQT}\" --no-compiler-runtime
                      --dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
                      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${_program}.exe\"
                      COMMAND_ERROR_IS_FATAL ANY)")
    endforeach()
  else()
    message(WARNING "windeployqt not found: the install will lack the Qt libraries")
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${RIVULO_DOCDIR})
else()
  # Debian's place and form of the licence and the change log.
  install(FILES ${PROJECT_SOURCE_DIR}/dist/copyright DESTINATION ${RIVULO_DOCDIR})
  set(_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  # The change log's entries are signed by the package's maintainer.
  configure_file(${PROJECT_SOURCE_DIR}/dist/changelog ${CMAKE_BINARY_DIR}/changelog @ONLY)
  add_custom_command(OUTPUT ${_changelog}
    COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/changelog > ${_changelog}
    DEPENDS ${CMAKE_BINARY_DIR}/changelog)
  add_custom_target(rivulo_changelog ALL DEPENDS ${_changelog})
  install(FILES ${_changelog} DESTINATION ${RIVULO_DOCDIR})

  # A manual page for each program, made from its usage text.
  set(_summary_rivulo "copies Taobao shop items into listing-tool data packs (the window)")
  set(_summary_rivulo-cli "the window's add, import and export actions without a window")
  set(_summary_rivulo-sandbox "the offline world: every host Rivulo talks to, on loopback")
  set(_summary_rivulo-skin "packs and unpacks skin files, draws the program's own skin and icon")
  set(_summary_rivulo-service-kit "writes the companion web service's static site")
  set(_text_rivulo ${PROJECT_SOURCE_DIR}/dist/rivulo.usage)
  set(_help_rivulo-skin "")
  set(_pages)
  foreach(_program IN LISTS _programs)
    set(_page ${CMAKE_BINARY_DIR}/man/${_program}.1)
    set(_help --help)
    if(DEFINED _help_${_program})
      set(_help "${_help_${_program}}")
    endif()
    set(_text "")
    if(DEFINED _text_${_program})
      set(_text ${_text_${_program}})
    endif()
    add_custom_command(OUTPUT ${_page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_program}> -DNAME=${_program}
              "-DSUMMARY=${_summary_${_program}}" "-DHELP=${_help}" "-DTEXT_FILE=${_text}"
              -DVERSION=${PROJECT_VERSION} -DOUT=${_page} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      COMMAND gzip -9nf ${_page}
      DEPENDS ${_program} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake ${_text}
      COMMENT "Writing the manual page of ${_program}"
      VERBATIM)
    list(APPEND _pages ${_page}.gz)
  endforeach()
  add_custom_target(rivulo_manpages ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package: `cpack -G DEB` in the build folder (scripts/package).
set(CPACK_PACKAGE_NAME rivulo)
set(CPACK_PACKAGE_VENDOR "Rivulo")
set(CPACK_PACKAGE_CONTACT "${RIVULO_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copies Taobao shop items into listing-tool data packs")
set(CPACK_PACKAGE_DESCRIPTION
    "Rivulo copies the items of a Taobao shop - one item, a whole shop or one\n"
    "shop category - into data packs that the marketplace's listing tools\n"
    "import: a UTF-16 CSV file plus a picture folder, with price and stock\n"
    "adjustment, text replacement and watermarks. The package holds the\n"
    "window, the command rivulo-cli and the offline world rivulo-sandbox.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary before it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The libraries the programs link, found by dpkg-shlibdeps (with the browser
# engine's helper process, which its library names), and what they load at
# run time: Qt's Chinese texts, a font with the Chinese characters, the
# windowing plug-ins and the picture plug-ins that read WebP (pictures that
# hosts send as WebP are stored as JPEG).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-translations-l10n, fonts-wqy-microhei, qt6-qpa-plugins, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
