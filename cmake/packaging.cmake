# Installing like a Debian program: the user programs in bin under names that can share a
# system-wide folder, a manual page for each (help2man, from the program's own --help and
# --version, plus packaging/man/NAME.h2m), the desktop entry and icons drawn from the logo, bash
# completion, and `cpack -G DEB`. Included at the end of the top-level CMakeLists.txt, when every
# target exists.
include(GNUInstallDirs)

set(KYRN_PACKAGE_NAME kyrn-intro)
set(KYRN_PACKAGING_DIR ${KYRN_ROOT}/packaging)
set(KYRN_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KYRN_PACKAGE_NAME})

# Each installed program: its name in bin, its target, and the one line of its manual page.
set(KYRN_PROGRAMS kyrn-intro kyrn-intro-capture tuneplay oplrender)
set(kyrn-intro_TARGET intro-app)
set(kyrn-intro_SUMMARY "the KyRN '96 loader intro with its music, in a window or a terminal")
set(kyrn-intro-capture_TARGET intro-capture)
set(kyrn-intro-capture_SUMMARY "record the KyRN '96 intro on a virtual clock: frames, text, music")
set(tuneplay_TARGET tuneplay)
set(tuneplay_SUMMARY "play a RAD 1.0 tune on an emulated OPL2 chip")
set(oplrender_TARGET oplrender)
set(oplrender_SUMMARY "render a YM3812 VGM file with the emulated OPL2 chip")
if(TARGET intro-record)
  list(APPEND KYRN_PROGRAMS kyrn-intro-record)
  set(kyrn-intro-record_TARGET intro-record)
  set(kyrn-intro-record_SUMMARY "record the KyRN '96 intro as a video file")
endif()

# The programs are copied as they were built: install(PROGRAMS) never strips or relinks. A
# program that carries the tune behind its image (kyrn_embed_tune: the tune is one of its link
# dependencies) stays so byte for byte, since stripping would cut the tune off and move
# EmbeddedTuneOffset; lintian is told why (packaging/lintian-overrides). The others are stripped
# once installed, as Debian ships programs.
set(KYRN_OVERRIDES ${CMAKE_BINARY_DIR}/packaging/lintian-overrides)
file(READ ${KYRN_PACKAGING_DIR}/lintian-overrides.in overrides)
foreach(program IN LISTS KYRN_PROGRAMS)
  set(target ${${program}_TARGET})
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${program})
  get_target_property(link_depends ${target} LINK_DEPENDS)
  if(link_depends AND "${KYRN_ROOT}/assets/tune.rad" IN_LIST link_depends)
    string(APPEND overrides
           "${KYRN_PACKAGE_NAME}: unstripped-binary-or-object [usr/bin/${program}]\n")
  elseif(CMAKE_STRIP)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
      --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endforeach()
file(WRITE ${KYRN_OVERRIDES} "${overrides}")
install(FILES ${KYRN_OVERRIDES} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${KYRN_PACKAGE_NAME})

# Manual pages. help2man runs each program through a link with its installed name, so that the
# page is named as the program a user types.
find_program(KYRN_HELP2MAN help2man)
set(KYRN_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(man_pages "")
if(KYRN_HELP2MAN)
  foreach(program IN LISTS KYRN_PROGRAMS)
    set(include_file ${KYRN_PACKAGING_DIR}/man/${program}.h2m)
    set(include_option "")
    if(EXISTS ${include_file})
      set(include_option --include=${include_file})
    endif()
    add_custom_command(
      OUTPUT ${KYRN_MAN_DIR}/${program}.1 ${KYRN_MAN_DIR}/${program}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KYRN_MAN_DIR}/bin
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${${program}_TARGET}>
              ${KYRN_MAN_DIR}/bin/${program}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
              ${KYRN_HELP2MAN} --no-info --section=1 --name=${${program}_SUMMARY}
              ${include_option} --output=${KYRN_MAN_DIR}/${program}.1 ${KYRN_MAN_DIR}/bin/${program}
      COMMAND gzip -9nkf ${KYRN_MAN_DIR}/${program}.1
      DEPENDS ${${program}_TARGET} ${include_file}
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND man_pages ${KYRN_MAN_DIR}/${program}.1.gz)
    install(FILES ${KYRN_MAN_DIR}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(WARNING "help2man is missing (scripts/deps.sh installs it): no manual pages")
endif()

# The icons, drawn from the logo by icongen.
set(KYRN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(icons "")
foreach(size 48 128 256)
  set(icon ${KYRN_ICON_DIR}/${size}x${size}/apps/${KYRN_PACKAGE_NAME}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KYRN_ICON_DIR}/${size}x${size}/apps
    COMMAND icongen ${KYRN_ROOT}/assets/logo.png ${size} ${icon}
    DEPENDS icongen ${KYRN_ROOT}/assets/logo.png
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The Debian changelog, with the project's version, compressed as Debian keeps it.
configure_file(${KYRN_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)

add_custom_target(packaging-files ALL
  DEPENDS ${man_pages} ${icons} ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

install(FILES ${KYRN_PACKAGING_DIR}/kyrn-intro.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
foreach(program IN LISTS KYRN_PROGRAMS)
  install(FILES ${KYRN_PACKAGING_DIR}/completion.bash
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${KYRN_PACKAGING_DIR}/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${KYRN_DOC_DIR})

# cpack -G DEB in the build folder: kyrn-intro_VERSION_ARCH.deb, its dependencies found by
# dpkg-shlibdeps from what the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KYRN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KyRN")
set(CPACK_PACKAGE_CONTACT "KyRN '96 intro authors <kyrn-intro@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rebuild of the KyRN '96 DOS intro and its RAD music player")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${KYRN_PACKAGING_DIR}/description.txt)
set(CPACK_STRIP_FILES OFF)  # stripping would cut the tune off the intro
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)  # games would ask for the programs in /usr/games
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${KYRN_PACKAGE_NAME})
# The programs' own files only: libkyrnplay installs as a component of its own.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
include(CPack)

# For tests/packaging: each installed program, one a line, and the built intro.
string(REPLACE ";" "\n" programs_text "${KYRN_PROGRAMS}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/programs.txt CONTENT "${programs_text}\n")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/built.txt
     CONTENT "intro=$<TARGET_FILE:intro-app>\n")
