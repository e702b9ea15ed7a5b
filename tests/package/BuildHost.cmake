# Installs the library into a scratch prefix, then configures, builds and runs a host against it
# with the generator, build program and compiler of the main build (GENERATOR, MAKE_PROGRAM,
# CXX_COMPILER).
file(REMOVE_RECURSE ${WORK})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix --component Unspecified)
run(${CMAKE_COMMAND} -S ${HOST_SRC} -B ${WORK}/build -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${WORK}/prefix)
# The generator asked for is the one used (a cached or defaulted one would hide a missing tool).
file(STRINGS ${WORK}/build/CMakeCache.txt used REGEX "^CMAKE_GENERATOR:INTERNAL=")
if(NOT used STREQUAL "CMAKE_GENERATOR:INTERNAL=${GENERATOR}")
  message(FATAL_ERROR "host configured with ${used}, not ${GENERATOR}")
endif()
run(${CMAKE_COMMAND} --build ${WORK}/build)
# Installed headers are reached only as <lumora/...>: the folder of the library's generic names
# is not on a host's include path, and no installed header includes another by that name.
if(EXISTS ${WORK}/prefix/include/serial OR NOT EXISTS ${WORK}/prefix/include/lumora/serial/LineCom.h)
  message(FATAL_ERROR "headers not installed under include/lumora/")
endif()
file(GLOB_RECURSE installed ${WORK}/prefix/include/lumora/*.h)
foreach(h IN LISTS installed)
  file(STRINGS ${h} bare REGEX "#include \"[A-Za-z0-9_]+/")
  if(bare)
    message(FATAL_ERROR "${h} includes a library header by its bare folder: ${bare}")
  endif()
endforeach()
run(${WORK}/build/host)
if(NOT last_output MATCHES "Pelvane: .*TCom" OR NOT last_output MATCHES "Vantrel: .*TTestDigitalIn.*TTestPower"
   OR NOT last_output MATCHES "host serial/Com.h")
  message(FATAL_ERROR "unexpected host output: ${last_output}")
endif()
message(STATUS "${last_output}")
