# Checks the symbol versions every ELF file of a Linux bundle needs from the
# host's C library, C++ library and libgcc_s (readelf's version needs): the
# highest GLIBC_ must be at most FLOOR (2.31: Debian 11, Ubuntu 20.04,
# Raspberry Pi OS Bullseye), GLIBCXX_ at most GLIBCXX_FLOOR (what Debian 11's
# libstdc++ has) and GCC_ at most GCC_FLOOR (its libgcc_s). Prints the
# highest version of each kind per file, the bundle's measured floor.
#
#   cmake -D BUNDLE_DIR=... -D FLOOR=2.31 -D GLIBCXX_FLOOR=3.4.28 -D GCC_FLOOR=10.0
#         -P glibc_floor_test.cmake
find_program(READELF readelf REQUIRED)
file(GLOB files "${BUNDLE_DIR}/*")
set(checked 0)
foreach(file IN LISTS files)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND ${READELF} --version-info --wide "${file}"
                  OUTPUT_VARIABLE info RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${file}")
  endif()
  # Only the needs (Version needs section), not what a library defines.
  string(FIND "${info}" "Version needs section" needs_at)
  if(needs_at EQUAL -1)
    set(needs "")
  else()
    string(SUBSTRING "${info}" ${needs_at} -1 needs)
  endif()
  get_filename_component(name "${file}" NAME)
  set(summary "")
  foreach(kind_floor GLIBC:${FLOOR} GLIBCXX:${GLIBCXX_FLOOR} GCC:${GCC_FLOOR})
    string(REPLACE ":" ";" pair "${kind_floor}")
    list(GET pair 0 kind)
    list(GET pair 1 floor)
    string(REGEX MATCHALL "Name: ${kind}_[0-9.]+" found "${needs}")
    set(highest "")
    foreach(entry IN LISTS found)
      string(REGEX REPLACE "^Name: ${kind}_" "" version "${entry}")
      if(highest STREQUAL "" OR version VERSION_GREATER highest)
        set(highest ${version})
      endif()
    endforeach()
    if(highest STREQUAL "")
      string(APPEND summary " ${kind}_ none;")
      continue()
    endif()
    string(APPEND summary " ${kind}_${highest};")
    if(highest VERSION_GREATER floor)
      message(FATAL_ERROR "${name} needs ${kind}_${highest}, above ${kind}_${floor}")
    endif()
  endforeach()
  message(STATUS "${name}:${summary}")
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no ELF file in ${BUNDLE_DIR}")
endif()
