# The bundle of a build for old hosts, checked against its floor, Debian 11
# (glibc 2.31, libstdc++ of GCC 10, GLIBCXX_3.4.28): the symbol versions it
# needs (label floor) and a run in a bare Debian 11 userland that
# scripts/build-portable unpacked beside the sysroot (label old_userland;
# about 95 s, nearly all of it the run's waits for the absent client).
if(NOT VANTREL_TESTS)
  return()
endif()
add_test(NAME bundle_glibc_floor
  COMMAND ${CMAKE_COMMAND} -D "BUNDLE_DIR=${VANTREL_BUNDLE_DIR}" -D FLOOR=2.31
          -D GLIBCXX_FLOOR=3.4.28 -D GCC_FLOOR=10.0
          -P ${CMAKE_CURRENT_SOURCE_DIR}/glibc_floor_test.cmake)
set_tests_properties(bundle_glibc_floor PROPERTIES LABELS floor TIMEOUT 60)
set(VANTREL_OLD_USERLAND "${CMAKE_BINARY_DIR}/bullseye-userland" CACHE PATH
  "bare Debian 11 userland of the target architecture (scripts/debian-root)")
add_test(NAME bundle_old_userland
  COMMAND ${CMAKE_COMMAND} -D "BUNDLE_DIR=${VANTREL_BUNDLE_DIR}"
          -D "USERLAND=${VANTREL_OLD_USERLAND}"
          -D "CLIENT_STATE=${PROJECT_SOURCE_DIR}/tests/fuzz/client_state/running.xml"
          -P ${CMAKE_CURRENT_SOURCE_DIR}/old_userland_test.cmake)
set_tests_properties(bundle_old_userland PROPERTIES LABELS old_userland TIMEOUT 600)
