# Writes a man page from a program's --help text, so that the page never
# tells another story than the program does. Run as
#   cmake -DPROGRAM=<path> -DNAME=<name> -DSUMMARY=<one line> -DOUT=<file> -P ManPage.cmake
foreach(var PROGRAM NAME SUMMARY OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${PROGRAM}" --help
  OUTPUT_VARIABLE help RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "ManPage.cmake: '${PROGRAM} --help' failed (${rc}): ${err}")
endif()

# roff: backslashes doubled, hyphens as minus signs, and a line may not
# start with a control character.
string(REPLACE "\\" "\\\\" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")

# The first paragraph is the usage line(s): the synopsis.
string(FIND "${help}" "\n\n" cut)
if(cut LESS 0)
  set(synopsis "${help}")
  set(body "")
else()
  string(SUBSTRING "${help}" 0 ${cut} synopsis)
  math(EXPR rest "${cut} + 2")
  string(SUBSTRING "${help}" ${rest} -1 body)
endif()
string(REGEX REPLACE "^usage: " "" synopsis "${synopsis}")

string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" name_roff "${NAME}")
set(page ".TH ${title} 1 \"\" \"${NAME}\" \"User Commands\"
.SH NAME
${name_roff} \\- ${SUMMARY}
.SH SYNOPSIS
.nf
${synopsis}
.fi
.SH DESCRIPTION
.nf
${body}.fi
.SH FILES
.TP
.I KTR3300.OVL
The overlay file with every text and layout, looked for next to the program,
then in
.IR ../share/ktr3300/
beside it.
.TP
.I ~/.config/Vexo/KT\\-R3300.ini
Preferences, among them the serial device of each port number
.RI ( Setup/PortDevice<n> ).
.TP
.I ~/.local/share/Vexo/KT\\-R3300/backups/
The radio's memory saved before every write (the last 50).
")
file(WRITE "${OUT}" "${page}")
