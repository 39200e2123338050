# Configures one fixture project per row of the table below with the build
# module of the program (RIVULO_MODULE) and expects the configure step to
# fail with the reason of the row, or to pass where the reason is empty.
#
# Each fixture has three logic libraries: rivulo_low (low/), rivulo_high
# (high/, which links rivulo_low) and rivulo_side (side/, which links
# nothing), and a front-end header front/panel.h. A row puts one line into
# low/low.cpp; the lines are never compiled (and hold no ";", which would
# split the row).

cmake_minimum_required(VERSION 3.21)

# name | line written into low/low.cpp | expected reason (a regular expression)
set(rows
  "clean|#include \"low/low.h\"|"
  "system header|#include <QString>|"
  "quoted higher layer|#include \"high/high.h\"|rivulo_low must not include high/high.h: rivulo_high is not among the libraries it may use"
  "angle higher layer|#include <high/high.h>|rivulo_low must not include high/high.h: rivulo_high is not among"
  "unlinked side library|#  include <side/side.h>|rivulo_low must not include side/side.h: rivulo_side is not among"
  "quoted front-end|#include \"front/panel.h\"|rivulo_low is a logic library and must not include a front-end"
  "angle window|#include <low/window/form.h>|rivulo_low is a logic library and must not include a front-end"
  "command header|#include \"cli_ui.h\"|rivulo_low is a logic library and must not include a front-end"
  "control name|const char* kBox = \"Text13\"|rivulo_low is a logic library and must not name a control"
  "caption name|auto caption = QStringLiteral(\"QVCAPTION1\")|must not name a control"
  "built control name|QString Box(int n) { return QStringLiteral(\"Check\") + QString::number(n) }|must not name a control"
)

set(failures "")
set(index 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 line)
  list(LENGTH fields count)
  set(reason "")
  if(count GREATER 2)
    list(GET fields 2 reason)
  endif()

  math(EXPR index "${index} + 1")
  set(dir "${WORK}/${index}")
  file(REMOVE_RECURSE "${dir}")
  file(WRITE "${dir}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.21)
project(layering_fixture LANGUAGES CXX)
include(\"${RIVULO_MODULE}\")
rivulo_logic_library(rivulo_low low)
rivulo_logic_library(rivulo_high high rivulo_low)
rivulo_logic_library(rivulo_side side)
rivulo_check_logic_libraries()
")
  file(WRITE "${dir}/low/low.h" "#pragma once\n")
  file(WRITE "${dir}/low/low.cpp" "#include \"low/low.h\"\n${line}\n")
  file(WRITE "${dir}/high/high.h" "#pragma once\n#include \"low/low.h\"\n")
  file(WRITE "${dir}/high/high.cpp" "#include <high/high.h>\n")
  file(WRITE "${dir}/side/side.h" "#pragma once\n")
  file(WRITE "${dir}/side/side.cpp" "#include \"side/side.h\"\n")
  file(WRITE "${dir}/front/panel.h" "#pragma once\n")

  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${dir}" -B "${dir}/build" -G "${GENERATOR}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out} ${err}")
  if(reason STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: refused, expected to pass: ${said}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${name}: passed, expected the refusal \"${reason}\"")
  elseif(NOT said MATCHES "${reason}")
    list(APPEND failures "${name}: refused for another reason than \"${reason}\": ${said}")
  else()
    message(STATUS "${name}: refused as expected")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
