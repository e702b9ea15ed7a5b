# Writes a library header in the form a host includes it: every include of a header of the
# library ("serial/Com.h") becomes <lumora/serial/Com.h>, so an installed header never needs the
# library's generic folder names on the host's include path. Run as cmake -DIN=... -DOUT=... -P.
file(READ ${IN} text)
string(REGEX REPLACE "#include \"([A-Za-z0-9_]+/[^\"]+)\"" "#include <lumora/\\1>" text "${text}")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
