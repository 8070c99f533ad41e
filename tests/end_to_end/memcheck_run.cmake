# SPDX-License-Identifier: MIT
# One run of the tool under valgrind's memcheck in a fresh directory: the run must end
# with its expected exit status and valgrind must find no error and no leaked byte.
# Arguments: -DVALGRIND= -DTOOL= -DWORK= -DCASE= -DEXAMPLE= -DEXPECTED_STATUS=
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(CASE STREQUAL "example")
  file(COPY "${EXAMPLE}/pricesperday.txt" DESTINATION "${WORK}")
elseif(CASE STREQUAL "bad_token")
  file(READ "${EXAMPLE}/pricesperday.txt" prices)
  string(REPLACE "\t" "\tn/a\t" prices "${prices}")
  file(WRITE "${WORK}/pricesperday.txt" "${prices}")
elseif(CASE STREQUAL "too_long_and_no_outputs")
  string(REPEAT "7" 70000 digits)
  file(WRITE "${WORK}/pricesperday.txt" "1 ${digits} 2\n")
  file(MAKE_DIRECTORY "${WORK}/cross.txt")
  file(CREATE_LINK "/dev/full" "${WORK}/distance.txt" SYMBOLIC)
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

# Exit status 99 is valgrind's own verdict; every leak kind counts as an error.
execute_process(
  COMMAND "${VALGRIND}" --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=all
          --errors-for-leak-kinds=all "${TOOL}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status
  ERROR_VARIABLE report)
message("${report}")
if(NOT status EQUAL EXPECTED_STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}")
endif()
file(REMOVE_RECURSE "${WORK}")
