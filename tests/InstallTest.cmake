cmake_minimum_required(VERSION 3.25)
# cmake --install into a fresh prefix, then the installed programs must run
# from anywhere and find their data in <prefix>/share/ktr3300. Run by CTest as
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -P InstallTest.cmake
if(NOT BUILD OR NOT WORK)
  message(FATAL_ERROR "InstallTest.cmake: pass -DBUILD and -DWORK")
endif()

set(prefix "${WORK}/prefix")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/elsewhere")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

foreach(f bin/ktr3300 bin/ktr3300-cli bin/ktr3300-radio share/ktr3300/KTR3300.OVL
          share/ktr3300/KTR3300_Lmr256.dat share/applications/ktr3300.desktop
          share/icons/hicolor/scalable/apps/ktr3300.svg share/man/man1/ktr3300-cli.1
          share/doc/ktr3300/examples/60-ktr3300-cable.rules)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# Nothing of the data sits beside the installed programs: they must look in share/.
if(EXISTS "${prefix}/bin/KTR3300.OVL")
  message(FATAL_ERROR "the overlay was installed into bin/")
endif()

# Runs an installed program from an unrelated folder; fails unless it exits
# with the expected status. Its standard output lands in `result`.
function(run_installed expect_rc)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}/elsewhere"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "${expect_rc}")
    message(FATAL_ERROR "'${ARGN}' exited with ${rc}, expected ${expect_rc}:\n${out}\n${err}")
  endif()
  set(result "${out}" PARENT_SCOPE)
endfunction()

# An initial image opens as the program would open it.
run_installed(0 "${prefix}/bin/ktr3300-cli" check "${prefix}/share/ktr3300/KTR3300_Pmr128.dat")
if(NOT result STREQUAL "ok Pmr128\n")
  message(FATAL_ERROR "check printed '${result}'")
endif()

# The message of a file error is a text of the overlay: the installed tool
# finds the overlay and prints the same line as the built one.
run_installed(1 "${prefix}/bin/ktr3300-cli" check "${WORK}/missing.dat")
set(installed "${result}")
run_installed(1 "${BUILD}/bin/ktr3300-cli" check "${WORK}/missing.dat")
if(NOT installed STREQUAL result OR installed MATCHES "^error 1: \n$")
  message(FATAL_ERROR "installed: '${installed}', built: '${result}'")
endif()

# The man page is the tool's own help.
file(READ "${prefix}/share/man/man1/ktr3300-cli.1" page)
if(NOT page MATCHES "^\\.TH KTR3300-CLI 1")
  message(FATAL_ERROR "man page without its title line:\n${page}")
endif()
foreach(word "no\\\\-backup" "initial\\\\-images")
  if(NOT page MATCHES "${word}")
    message(FATAL_ERROR "man page lacks '${word}'")
  endif()
endforeach()

# The virtual radio finds the model's initial image through the overlay:
# it prints its terminal and runs until stopped (here: by the time limit).
execute_process(COMMAND "${prefix}/bin/ktr3300-radio" --model NurvPmr
  WORKING_DIRECTORY "${WORK}/elsewhere" TIMEOUT 2
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "^/dev/" OR NOT err MATCHES "NurvPmr radio on")
  message(FATAL_ERROR "ktr3300-radio (${rc}): '${out}' '${err}'")
endif()

file(REMOVE_RECURSE "${WORK}")
message(STATUS "install into ${prefix}: programs run and find their data")
