# Build helpers shared by every subsystem.
#
# Logic libraries hold the behaviour of the program and must run without a
# window system: rivulo_logic_library() records them with the libraries each
# may use (those it links), and rivulo_check_logic_libraries() stops the
# configure step when one of them
#  - links Qt Widgets, directly or through another target;
#  - includes, in either form ("x/y.h" or <x/y.h>), a header of a front-end
#    (front/, any window/, app/, the command's cli_*) or of a logic library
#    it does not reach through the libraries it links;
#  - names a control of the main window ("Text13", "Check1", "QVCAPTION1",
#    or a bare "Text" that a number would complete).

set_property(GLOBAL PROPERTY RIVULO_LOGIC_LIBRARIES "")

function(rivulo_warnings target)
  if(MSVC)
    # The sources are UTF-8, Chinese texts included.
    target_compile_options(${target} PRIVATE /W3 /utf-8)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  endif()
endfunction()

# rivulo_logic_library(NAME DIR LIBS...): a static library of all sources in DIR.
function(rivulo_logic_library name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  rivulo_warnings(${name})
  rivulo_register_logic_library(${name} ${dir})
endfunction()

# Records `name` as the logic library whose headers are included as
# "<dir>/...".
function(rivulo_register_logic_library name dir)
  set_property(GLOBAL APPEND PROPERTY RIVULO_LOGIC_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY RIVULO_LIBRARY_OF_${dir} ${name})
  set_property(GLOBAL APPEND PROPERTY RIVULO_LOGIC_DIRS ${dir})
endfunction()

function(_rivulo_collect_links target out)
  set(_seen ${${out}})
  if(NOT TARGET ${target})
    set(${out} ${_seen} PARENT_SCOPE)
    return()
  endif()
  get_target_property(_alias ${target} ALIASED_TARGET)
  if(_alias)
    set(target ${_alias})
  endif()
  list(FIND _seen ${target} _idx)
  if(NOT _idx EQUAL -1)
    return()
  endif()
  list(APPEND _seen ${target})
  get_target_property(_links ${target} INTERFACE_LINK_LIBRARIES)
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_direct ${target} LINK_LIBRARIES)
    if(_direct)
      list(APPEND _links ${_direct})
    endif()
  endif()
  foreach(_l IN LISTS _links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _l "${_l}")
    if(_l AND NOT _l MATCHES "^\\$<")
      _rivulo_collect_links(${_l} _seen)
    endif()
  endforeach()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# The main window's control families: a string literal of one of them,
# with or without its number, is a control name.
set(RIVULO_CONTROL_NAME_REGEX
    "\"(Text|Check|Combo|Command|Label|List|Option|Picture|Frame|QVCAPTION|QVBORDER)[0-9]*\"")
# Includes of a front-end: the wiring of the controls, any window, the
# programs and the command's own files.
set(RIVULO_FRONT_INCLUDE_REGEX "^(front/|app/|cli_|(.*/)?window/)")

# The includes and control names of one logic library's sources, against
# the logic libraries it may use (`allowed`, itself included).
function(_rivulo_check_sources lib allowed)
  get_target_property(_type ${lib} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_property(_dirs GLOBAL PROPERTY RIVULO_LOGIC_DIRS)
  get_target_property(_sources ${lib} SOURCES)
  get_target_property(_dir ${lib} SOURCE_DIR)
  foreach(_src IN LISTS _sources)
    if(NOT IS_ABSOLUTE "${_src}")
      set(_src "${_dir}/${_src}")
    endif()
    if(NOT EXISTS "${_src}")
      continue()
    endif()
    file(STRINGS "${_src}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    foreach(_line IN LISTS _includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" _path
                           "${_line}")
      if(_path MATCHES "${RIVULO_FRONT_INCLUDE_REGEX}")
        message(FATAL_ERROR "${lib} is a logic library and must not include a front-end: "
                            "${_src}: ${_line}")
      endif()
      if(NOT _path MATCHES "^([^/]+)/")
        continue()
      endif()
      set(_top ${CMAKE_MATCH_1})
      if(NOT _top IN_LIST _dirs)
        continue()
      endif()
      get_property(_owner GLOBAL PROPERTY RIVULO_LIBRARY_OF_${_top})
      if(NOT _owner IN_LIST allowed)
        list(REMOVE_ITEM allowed ${lib})
        message(FATAL_ERROR "${lib} must not include ${_path}: ${_owner} is not among the "
                            "libraries it may use (${allowed}): ${_src}: ${_line}")
      endif()
    endforeach()
    file(STRINGS "${_src}" _controls REGEX "${RIVULO_CONTROL_NAME_REGEX}")
    if(_controls)
      message(FATAL_ERROR "${lib} is a logic library and must not name a control of the window: "
                          "${_src}: ${_controls}")
    endif()
  endforeach()
endfunction()

function(rivulo_check_logic_libraries)
  get_property(_libs GLOBAL PROPERTY RIVULO_LOGIC_LIBRARIES)
  foreach(_lib IN LISTS _libs)
    set(_all "")
    _rivulo_collect_links(${_lib} _all)
    set(_allowed "")
    foreach(_dep IN LISTS _all)
      if(_dep IN_LIST _libs)
        list(APPEND _allowed ${_dep})
      endif()
    endforeach()
    _rivulo_check_sources(${_lib} "${_allowed}")
    foreach(_dep IN LISTS _all)
      if(_dep MATCHES "Widgets")
        message(FATAL_ERROR "${_lib} is a logic library and must not link ${_dep}: "
                            "move the widget code into a window library")
      endif()
    endforeach()
  endforeach()
endfunction()

# rivulo_test(NAME SOURCES... LIBS ...): one Qt Test executable run by CTest,
# headless.
function(rivulo_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}
                             ${PROJECT_SOURCE_DIR}/tests)
  rivulo_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox --disable-background-networking")
endfunction()
