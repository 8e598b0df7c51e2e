# Runs vantrel.exe under Wine in test mode for one cycle of 1 s against a
# crafted client data directory, named as Windows names it (Z: drive,
# backslashes), and checks what the result file says about the host. Nothing
# listens on the GUI RPC port given, so the client requests fail and are
# logged; the run still ends through boinc_finish with status 0.
#
#   cmake -D EMULATOR=... -D VANTREL_EXE=... -D CLIENT_STATE=... -D WORK_DIR=...
#         -P smoke_test.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data" "${WORK_DIR}/slot")
file(COPY_FILE "${CLIENT_STATE}" "${WORK_DIR}/data/client_state.xml")
string(REPLACE "/" "\\" data_dir "Z:${WORK_DIR}/data")
# The cache of an earlier task of the same project, in the working directory
# as test mode keeps it.
file(WRITE "${WORK_DIR}/slot/cache" "Last_new_wu\t1\nMarker\tfrom an earlier task\n")

# Port 1: a privileged port nothing on the test host serves.
execute_process(
  COMMAND ${EMULATOR} "${VANTREL_EXE}" -t "${data_dir}" -n 1 -c 1 -p 1
  WORKING_DIRECTORY "${WORK_DIR}/slot"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "vantrel.exe ended with ${status}:\n${output}")
endif()

file(READ "${WORK_DIR}/slot/out" result)
set(expected_lines
  "^[0-9][0-9]:[0-9][0-9]:[0-9][0-9] \\([0-9]+\\): method 3;[0-9]+\n"
  "\nLongueur_wu;1\n"
  "\nCredit_cycle;7.000000;1\n"
  "\n[0-9:]+ \\([0-9]+\\): cycle1\n"
  "\nhostid;1\n"
  "\np_model;cpu;5;4\n"
  "\nedd;PCI\\\\VEN_[0-9A-F][0-9A-F][0-9A-F][0-9A-F]&DEV_[0-9A-F][0-9A-F][0-9A-F][0-9A-F]&SUBSYS_[0-9A-F]+&REV_[0-9A-F][0-9A-F];Wine Adapter\n")
foreach(line IN LISTS expected_lines)
  if(NOT result MATCHES "${line}")
    message(FATAL_ERROR "result file lacks a line matching ${line}:\n${result}")
  endif()
endforeach()
foreach(file checkpoint cache boinc_finish_called)
  if(NOT EXISTS "${WORK_DIR}/slot/${file}")
    message(FATAL_ERROR "no ${file} in the working directory after the run")
  endif()
endforeach()
# The files are the Linux build's byte for byte in format: lines end in a
# line feed alone.
foreach(file out checkpoint cache)
  file(READ "${WORK_DIR}/slot/${file}" content HEX)
  if(content MATCHES "^(..)*0d")
    message(FATAL_ERROR "${file} holds a carriage return")
  endif()
endforeach()
file(READ "${WORK_DIR}/slot/checkpoint" checkpoint)
if(NOT checkpoint MATCHES "^1\n[0-9]+\n[0-9]+\n$")
  message(FATAL_ERROR "checkpoint is not three integer lines:\n${checkpoint}")
endif()
file(READ "${WORK_DIR}/slot/stderr.txt" log)
if(NOT log MATCHES "can't connect to localhost")
  message(FATAL_ERROR "the failed client requests were not logged:\n${log}")
endif()

# The cache left by an earlier task of the project was read and then saved
# over (rename() would refuse that on Windows): a line of an unknown key is
# read past and not written back.
file(READ "${WORK_DIR}/slot/cache" cache)
if(cache MATCHES "Marker" OR NOT cache MATCHES "(^|\n)Last_new_wu\t[0-9]+\n")
  message(FATAL_ERROR "the cache was not replaced:\n${cache}")
endif()
file(GLOB leftovers "${WORK_DIR}/slot/temp" "${WORK_DIR}/slot/cache.*")
if(leftovers)
  message(FATAL_ERROR "scratch files left behind: ${leftovers}")
endif()
message(STATUS "result file:\n${result}")
