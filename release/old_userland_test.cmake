# Runs the bundle's vantrel in test mode for one cycle of 1 s inside a bare
# Debian 11 userland unpacked from its packages (USERLAND: libc6, libgcc-s1,
# libudev1, zlib1g, nothing else), as the root of the run (unshare --root,
# in a user namespace when not run as root), so that the userland's own
# loader and glibc 2.31 serve it and nothing of this host's; its working
# directory is a slot inside it. An aarch64 bundle runs through qemu-user
# (binfmt, registered with its F flag so that it works inside the new root). The client data directory is a crafted one and
# nothing listens on the GUI RPC port given, so the client requests fail and
# are logged; the run still ends through boinc_finish with status 0.
#
#   cmake -D BUNDLE_DIR=... -D USERLAND=... -D CLIENT_STATE=... -P old_userland_test.cmake
set(work "${USERLAND}/vantrel-test")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/data" "${work}/slot" "${USERLAND}/proc")
file(COPY "${BUNDLE_DIR}/" DESTINATION "${work}/bundle")
file(COPY_FILE "${CLIENT_STATE}" "${work}/data/client_state.xml")

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
# A /proc of its own, as every host has: the loader finds the executable's
# folder ($ORIGIN, where the bundle's libraries lie) through /proc/self/exe.
set(enter unshare --mount --pid --fork --mount-proc=/proc "--root=${USERLAND}"
    --wd=/vantrel-test/slot)
if(NOT uid STREQUAL "0")
  list(APPEND enter --user --map-root-user)
endif()
# Port 1: a privileged port nothing on the test host serves.
execute_process(
  COMMAND ${enter} /vantrel-test/bundle/vantrel -t /vantrel-test/data -n 1 -c 1 -p 1
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 400)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "vantrel in the Debian 11 userland ended with ${status}:\n${output}")
endif()

# The run's records, the same as on this host: the start, one cycle, the
# host's records.
file(READ "${work}/slot/out" result)
set(expected_lines
  "^[0-9][0-9]:[0-9][0-9]:[0-9][0-9] \\([0-9]+\\): method 3;[0-9]+\n"
  "\nLongueur_wu;1\n"
  "\nCredit_cycle;7.000000;1\n"
  "\n[0-9:]+ \\([0-9]+\\): cycle1\n"
  "\nhostid;1\n"
  "\np_model;cpu;5;4\n")
foreach(line IN LISTS expected_lines)
  if(NOT result MATCHES "${line}")
    message(FATAL_ERROR "result file lacks a line matching ${line}:\n${result}")
  endif()
endforeach()
foreach(file checkpoint cache boinc_finish_called)
  if(NOT EXISTS "${work}/slot/${file}")
    message(FATAL_ERROR "no ${file} in the slot after the run")
  endif()
endforeach()
file(READ "${work}/slot/stderr.txt" log)
if(NOT log MATCHES "called boinc_finish\\(0\\)")
  message(FATAL_ERROR "the log does not end in boinc_finish(0):\n${log}")
endif()
message(STATUS "ran in the Debian 11 userland ${USERLAND}:\n${result}")
