# Helpers shared by every subsystem's CMakeLists.

set(LUMORA_WARNINGS -Wall -Wextra)
set(LUMORA_PUBLIC_HEADER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PublicHeader.cmake)

# lumora_subsystem(NAME DEPENDS <subsystems...> LIBS <other libs...>)
# Every .cpp/.h in src/NAME/ forms an object library lumora_NAME; the umbrella shared library
# Lumora::Lumora collects them all. Inside the library headers are included by subsystem path
# ("serial/Com.h"); a host includes them as <lumora/serial/Com.h>.
function(lumora_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(lumora_${name} OBJECT ${sources} ${headers})
  target_compile_options(lumora_${name} PRIVATE ${LUMORA_WARNINGS})
  target_include_directories(lumora_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/lumora>)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(lumora_${name} PUBLIC lumora_${dep})
  endforeach()
  target_link_libraries(lumora_${name} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY LUMORA_SUBSYSTEMS ${name})
  # The public form of each header, <lumora/NAME/X.h>, in the build tree (for hosts built here)
  # and installed: the library's own includes rewritten into that form.
  set(public)
  foreach(h IN LISTS headers)
    get_filename_component(file ${h} NAME)
    set(out ${PROJECT_BINARY_DIR}/include/lumora/${name}/${file})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DIN=${h} -DOUT=${out} -P ${LUMORA_PUBLIC_HEADER_SCRIPT}
      DEPENDS ${h} ${LUMORA_PUBLIC_HEADER_SCRIPT} VERBATIM)
    list(APPEND public ${out})
  endforeach()
  add_custom_target(lumora_${name}_public DEPENDS ${public})
  install(FILES ${public} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumora/${name})
endfunction()

# lumora_test(SUBSYSTEM [LIBS ...]): every .cpp in tests/SUBSYSTEM/ forms test_SUBSYSTEM,
# registered with ctest under the label SUBSYSTEM.
function(lumora_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_compile_options(test_${name} PRIVATE ${LUMORA_WARNINGS})
  target_link_libraries(test_${name} PRIVATE lumora_testsupport ${ARG_LIBS})
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${name} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
