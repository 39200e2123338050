# Build helpers shared by every subsystem.
#
# Logic libraries hold the behaviour of the program and must run without a
# window system: rivulo_logic_library() records them, and
# rivulo_check_logic_libraries() stops the configure step when one of them,
# directly or through another target, links Qt Widgets.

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
  set_property(GLOBAL APPEND PROPERTY RIVULO_LOGIC_LIBRARIES ${name})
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

# The libraries of the actions: they take typed requests and options and
# name no control of the window.
set(RIVULO_ACTION_LIBRARIES rivulo_platform rivulo_collect rivulo_export)

# A logic library includes nothing of a front-end (the windows, the wiring of
# the window's controls, the command), and an action library names no
# control ("Text13", "Check1", ...): the configure step stops otherwise.
function(_rivulo_check_sources lib)
  get_target_property(_type ${lib} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(_sources ${lib} SOURCES)
  get_target_property(_dir ${lib} SOURCE_DIR)
  foreach(_src IN LISTS _sources)
    if(NOT IS_ABSOLUTE "${_src}")
      set(_src "${_dir}/${_src}")
    endif()
    if(NOT EXISTS "${_src}")
      continue()
    endif()
    file(STRINGS "${_src}" _front REGEX "#include \"(([a-z]+/)?window/|front/|cli_)")
    if(_front)
      message(FATAL_ERROR "${lib} is a logic library and must not include a front-end: "
                          "${_src}: ${_front}")
    endif()
    if(lib IN_LIST RIVULO_ACTION_LIBRARIES)
      file(STRINGS "${_src}" _controls REGEX "\"(Text|Check|Option|Command|Label|Combo|List)[0-9]+\"")
      if(_controls)
        message(FATAL_ERROR "${lib} runs actions and must not name a control of the window: "
                            "${_src}: ${_controls}")
      endif()
    endif()
  endforeach()
endfunction()

function(rivulo_check_logic_libraries)
  get_property(_libs GLOBAL PROPERTY RIVULO_LOGIC_LIBRARIES)
  foreach(_lib IN LISTS _libs)
    _rivulo_check_sources(${_lib})
    set(_all "")
    _rivulo_collect_links(${_lib} _all)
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
