# What `cmake --install` puts in place for the configured edition, in the
# usual folders of GNUInstallDirs: the console edition in bin/, its manual
# page in Czech and English under share/man/, and the README and the
# licence in share/doc/korvana-YEAR/, with the sample diary in its
# examples/ as Linux text (UTF-8, lines ended by LF). Editions of different
# years share no file, so they install side by side into one prefix, and
# their hand-off then finds one another in bin/ as on Windows in one folder.
# scripts/debian_package.sh makes the Debian package from this same install.

# Each edition documents itself in a folder of its own: the project's name,
# GNUInstallDirs' default, is the same for every year.
# A folder given as CMAKE_INSTALL_DOCDIR is taken as it is.
include(GNUInstallDirs)
if("$CACHE{CMAKE_INSTALL_DOCDIR}" STREQUAL "")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/korvana-${KX_CONTENT_YEAR}")
  GNUInstallDirs_get_absolute_install_dir(CMAKE_INSTALL_FULL_DOCDIR CMAKE_INSTALL_DOCDIR DOCDIR)
endif()

# The install folders go into the manual page as text: a line feed or
# another control character there would end the page's line and start a
# request of its own (a heading, say), so such a folder is refused here.
# A backslash, which would begin an escape, is written as one.
set(control_codes 127)  # DEL, and the bytes below the blank
foreach(code RANGE 1 31)
  list(APPEND control_codes ${code})
endforeach()
foreach(folder IN ITEMS CMAKE_INSTALL_PREFIX CMAKE_INSTALL_FULL_DOCDIR)
  foreach(code IN LISTS control_codes)
    string(ASCII ${code} character)
    string(FIND "${${folder}}" "${character}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${folder} holds a control character (code ${code}): "
                          "no install folder may hold one, as its manual page names it")
    endif()
  endforeach()
endforeach()

# The manual page, one source per language, filled in for the edition: its
# names, its year and versions, the web page, where its files go.
kx_edition_names("${KX_CONTENT_YEAR}" KX_MAN_EXE KX_MAN_NAME)
string(TOUPPER "${KX_MAN_NAME}" KX_MAN_TITLE)
math(EXPR KX_MAN_NEXT_YEAR "${KX_CONTENT_YEAR} + 1")
if(KX_MAN_NEXT_YEAR GREATER 65535)
  math(EXPR KX_MAN_NEXT_YEAR "${KX_CONTENT_YEAR} - 1")
endif()
kx_edition_names("${KX_MAN_NEXT_YEAR}" unused KX_MAN_NEXT_NAME)
set(KX_MAN_YEAR "${KX_CONTENT_YEAR}")
set(KX_MAN_FILE_VERSION "${KX_EDITION_FILE_VERSION}")
set(KX_MAN_PRODUCT_VERSION "${KX_PRODUCT_VERSION}")
set(KX_MAN_HOME_PAGE "http://${KX_HOME_PAGE_HOST}/tavra.htm")
string(REPLACE "\\" "\\e" KX_MAN_DOC_DIR "${CMAKE_INSTALL_FULL_DOCDIR}")
# Where to report a fault (KX_CONTACT, checked to hold nothing groff reads
# as markup but "-", which is written \- so that it stays a minus sign to
# copy), in each language.
if(KX_CONTACT_KIND STREQUAL "none")
  set(KX_MAN_CONTACT_CS "Kontaktní adresa pro hlášení chyb tu uvedena není.")
  set(KX_MAN_CONTACT_EN "No address for reporting faults is given here.")
else()
  string(REPLACE "-" "\\-" contact "${KX_CONTACT}")
  set(KX_MAN_CONTACT_CS "Chybu nebo námět nahlaste na adrese\n.IR ${contact} .")
  set(KX_MAN_CONTACT_EN "Report a fault or a suggestion to\n.IR ${contact} .")
endif()
set(KX_MAN_PAGES "")
foreach(language IN ITEMS en cs)
  if(language STREQUAL "en")
    set(page "${PROJECT_BINARY_DIR}/man/${KX_MAN_NAME}.1")
    set(destination "${CMAKE_INSTALL_MANDIR}/man1")
  else()
    set(page "${PROJECT_BINARY_DIR}/man/${language}/${KX_MAN_NAME}.1")
    set(destination "${CMAKE_INSTALL_MANDIR}/${language}/man1")
  endif()
  configure_file("${PROJECT_SOURCE_DIR}/man/kx.${language}.1.in" "${page}" @ONLY)
  install(FILES "${page}" DESTINATION "${destination}")
  list(APPEND KX_MAN_PAGES "${page}")
endforeach()

install(TARGETS console_edition RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The sample diary is the Windows installer's, Windows-1250 with CR LF; on
# Linux it is shown with head and less and opened in editors that expect
# UTF-8, so it goes there as UTF-8 with LF. Both editions read either.
set(sample_diary "${PROJECT_SOURCE_DIR}/installer/DIAR.TXT")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${sample_diary}")
execute_process(COMMAND iconv -f WINDOWS-1250 -t UTF-8 INPUT_FILE "${sample_diary}"
                OUTPUT_VARIABLE sample_diary_text RESULT_VARIABLE converted)
if(NOT converted EQUAL 0)
  message(FATAL_ERROR "iconv could not convert ${sample_diary} from Windows-1250 to UTF-8")
endif()
string(REPLACE "\r\n" "\n" sample_diary_text "${sample_diary_text}")
file(WRITE "${PROJECT_BINARY_DIR}/examples/DIAR.TXT" "${sample_diary_text}")
install(FILES "${PROJECT_BINARY_DIR}/examples/DIAR.TXT"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")

# Every edition's pages pass the manual tools' checks without a warning.
add_test(NAME man_pages_lint
         COMMAND bash "${PROJECT_SOURCE_DIR}/tests/linux/lint_pages.sh" ${KX_MAN_PAGES})
# An install folder that the pages cannot name as text is refused.
add_test(NAME install_prefix_checked
         COMMAND bash "${PROJECT_SOURCE_DIR}/tests/linux/install_prefix_test.sh" "${CMAKE_C_COMPILER}"
                 "${CMAKE_CXX_COMPILER}")
add_test(NAME install_tree
         COMMAND bash "${PROJECT_SOURCE_DIR}/tests/linux/install_tree_test.sh" "${PROJECT_BINARY_DIR}"
                 "${KX_MAN_NAME}" "${KX_CONTENT_YEAR}")

# What scripts/debian_package.sh needs to know of the edition it packs.
file(WRITE "${PROJECT_BINARY_DIR}/package.env"
  "KX_PACKAGE_PROGRAM=${KX_MAN_NAME}\n"
  "KX_PACKAGE_YEAR=${KX_CONTENT_YEAR}\n"
  "KX_PACKAGE_FILE_VERSION=${KX_EDITION_FILE_VERSION}\n"
  "KX_PACKAGE_PRODUCT_VERSION=${KX_PRODUCT_VERSION}\n"
  "KX_PACKAGE_HOME_PAGE_HOST=${KX_HOME_PAGE_HOST}\n")
