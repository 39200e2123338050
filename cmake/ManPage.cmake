# Writes a section-1 manual page whose description is a program's own usage
# text, so that the page says what --help says; compressed as Debian keeps
# manual pages. Run as a script:
#
#   cmake -DPROGRAM=path -DNAME=rivulo-cli -DSUMMARY=... -DHELP=--help|"" \
#         [-DTEXT_FILE=file] -DVERSION=1.1 -DOUT=rivulo-cli.1 -P ManPage.cmake
#
# HELP empty: the program prints its usage when called without arguments
# (on any stream, with any exit status). TEXT_FILE, when given, holds the
# description instead (the window prints no usage).
if(TEXT_FILE)
  file(READ ${TEXT_FILE} _usage)
else()
  execute_process(COMMAND ${PROGRAM} ${HELP} OUTPUT_VARIABLE _out ERROR_VARIABLE _err
                  RESULT_VARIABLE _status)
  set(_usage "${_out}${_err}")
  if(_usage STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${HELP} printed nothing (status ${_status})")
  endif()
  string(REPLACE "${PROGRAM}" "${NAME}" _usage "${_usage}")
endif()
# roff: backslashes escaped, no line may start a request.
string(REPLACE "\\" "\\e" _usage "${_usage}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" _usage "${_usage}")
string(TOUPPER "${NAME}" _title)
string(REPLACE "-" "\\-" _name "${NAME}")
file(WRITE ${OUT}
  ".TH ${_title} 1 \"\" \"Rivulo ${VERSION}\" \"User Commands\"\n"
  ".SH NAME\n${_name} \\- ${SUMMARY}\n"
  ".SH DESCRIPTION\n.nf\n${_usage}\n.fi\n"
  ".SH SEE ALSO\n"
  "rivulo(1), rivulo\\-cli(1), rivulo\\-sandbox(1), rivulo\\-skin(1), rivulo\\-service\\-kit(1);\n"
  "the documents in /usr/share/doc/rivulo, the Chinese guide zh/使用说明.md among them.\n")
