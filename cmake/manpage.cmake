# Writes the manual page tolm(1) from the command's own help: tolm --help,
# then each verb's --help (and each subcommand's, for book), so that the
# page says what the command says. Run in script mode:
#   cmake -DTOLM=build/tolm -DVERSION=1.0.0 -DLIBDIR=lib/tolm -DOUT=build/packaging/tolm.1 -P cmake/manpage.cmake

# Text as troff reads it: backslashes escaped, minus signs as such, and a
# line that starts with a dot or a quote kept as text.
function(troff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(helpof out)
  execute_process(COMMAND ${TOLM} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status
                  ERROR_VARIABLE ignored)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tolm ${ARGN} --help failed: ${status}")
  endif()
  string(STRIP "${text}" text)
  troff("${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The verbs are the first words of the lines of tolm --help's verbs list.
execute_process(COMMAND ${TOLM} --help OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tolm --help failed: ${status}")
endif()
string(REGEX MATCHALL "\n  [a-z]+" words "${usage}")
set(verbs "")
foreach(word ${words})
  string(STRIP "${word}" word)
  list(APPEND verbs ${word})
endforeach()
list(REMOVE_DUPLICATES verbs)

helpof(overview)
set(page ".TH TOLM 1 \"\" \"tolm ${VERSION}\" \"User Commands\"
.SH NAME
tolm \\- play, analyse and test the Tolm checkers (English draughts) engine
.SH SYNOPSIS
.B tolm
[\\fB\\-\\-engine\\fR \\fILIBRARY\\fR] [\\fB\\-\\-data\\fR \\fIFOLDER\\fR] [\\fB\\-\\-verbose\\fR] \\fIVERB\\fR [\\fIARGS\\fR]
.br
.B tolm
\\fIVERB\\fR \\fB\\-\\-help\\fR
.br
.B tolm \\-\\-version
.SH DESCRIPTION
\\fBtolm\\fR plays a game of checkers against the engine in the terminal or
in a browser, analyses positions, builds and checks the endgame databases
and the opening book, plays matches between engines and self-play games.
The engine is the library \\fIlibtolm.so\\fR, which game programs load as
well; \\fBtolm\\fR drives it through the same four functions they call.
.PP
.nf
${overview}
.fi
.SH VERBS
Each verb's own help, as \\fBtolm \\fIVERB\\fB \\-\\-help\\fR prints it.
")
foreach(verb ${verbs})
  helpof(text ${verb})
  string(APPEND page ".SS ${verb}\n.nf\n${text}\n.fi\n")
  # A verb with subcommands: each one's help too.
  string(FIND "${text}" "Subcommands:" at)
  if(at GREATER -1)
    string(SUBSTRING "${text}" ${at} -1 list)
    string(REGEX MATCHALL "\n  [a-z]+" subs "${list}")
    foreach(sub ${subs})
      string(STRIP "${sub}" sub)
      helpof(subtext ${verb} ${sub})
      string(APPEND page ".SS ${verb} ${sub}\n.nf\n${subtext}\n.fi\n")
    endforeach()
  endif()
endforeach()
string(APPEND page ".SH ENVIRONMENT
.TP
.B TOLM_DATA
the data folder (\\fIdb/\\fR, \\fIengines/\\fR, \\fIopenings/\\fR) when \\fB\\-\\-data\\fR names none
.TP
.B XDG_DATA_HOME
the user's data folder is \\fI$XDG_DATA_HOME/tolm\\fR (default \\fI~/.local/share/tolm\\fR): the
database \\fBdbgen\\fR builds, and \\fIgames.pdn\\fR, where \\fBplay\\fR keeps the games no file was named for
.TP
.B XDG_CONFIG_HOME
the engine's settings, in \\fI$XDG_CONFIG_HOME/Software/Brelmark/TolmPN\\fR (default under \\fI~/.config\\fR)
.TP
.B XDG_CACHE_HOME
the digests of the database files, in \\fI$XDG_CACHE_HOME/tolm\\fR (default \\fI~/.cache/tolm\\fR)
.SH FILES
.TP
.I /usr/share/tolm
the installed data folder: the opening book and the network in \\fIengines/\\fR, the openings in \\fIopenings/\\fR
.TP
.I /usr/${LIBDIR}/libtolm.so
the engine library
.SH SEE ALSO
The user guide, \\fI/usr/share/doc/tolm/README.md\\fR, and its pages in \\fI/usr/share/doc/tolm/docs/\\fR.
")
file(WRITE ${OUT} "${page}")
