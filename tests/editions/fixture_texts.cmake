# Writes the editors' listing of a test edition's texts for YEAR: plainly
# no watchwords, but two texts for every day of that year whose reference
# names the day (chapter = month, verse = day), so that a box shows which
# day's texts an edition found. Keeps to the texts' conventions, so the
# editors' check has nothing to say about them.
function(kx_write_fixture_listing path year)
  math(EXPR by4 "${year} % 4")
  math(EXPR by100 "${year} % 100")
  math(EXPR by400 "${year} % 400")
  set(lengths 31 28 31 30 31 30 31 31 30 31 30 31)
  if((by4 EQUAL 0 AND NOT by100 EQUAL 0) OR by400 EQUAL 0)
    list(REMOVE_AT lengths 1)
    list(INSERT lengths 1 29)
  endif()
  # The no-break space of the references, in UTF-8 like the whole listing.
  string(ASCII 194 160 nbsp)
  string(CONCAT listing "# Zkušební texty pro rok ${year}: reference nese den (kapitola = měsíc, verš = den).\n\n")
  set(month 0)
  foreach(length IN LISTS lengths)
    math(EXPR month "${month} + 1")
    foreach(day RANGE 1 ${length})
      string(APPEND listing
        "${day}.${month}.\n"
        "SZ Zkušební text edice pro tento den, první. (Kazatel${nbsp}${month},${day})\n"
        "NZ Zkušební text edice pro tento den, druhý. (Zjevení${nbsp}${month},${day})\n\n")
    endforeach()
  endforeach()
  # Written only when it changes, so that a new configure step rebuilds nothing.
  file(WRITE "${path}.tmp" "${listing}")
  configure_file("${path}.tmp" "${path}" COPYONLY)
endfunction()
