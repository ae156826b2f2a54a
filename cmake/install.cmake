# What `cmake --install` puts in place for the configured edition, in the
# usual folders of GNUInstallDirs: the console edition in bin/, its manual
# page in Czech and English under share/man/, and the README, the licence
# and the sample diary in share/doc/korvana-YEAR/. Editions of different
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
set(KX_MAN_DOC_DIR "${CMAKE_INSTALL_FULL_DOCDIR}")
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
              "${PROJECT_SOURCE_DIR}/installer/DIAR.TXT"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# Every edition's pages pass the manual tools' checks without a warning.
add_test(NAME man_pages_lint
         COMMAND bash "${PROJECT_SOURCE_DIR}/tests/linux/lint_pages.sh" ${KX_MAN_PAGES})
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
