# Runs flush_probe.exe under Wine with the relay trace of every call between
# modules, and checks that the result writer's flush went down to the storage
# device: the record written to the file's handle, then FlushFileBuffers on
# that handle, answered by a successful NtFlushBuffersFile (the C runtime's
# fflush alone never calls it).
#
#   cmake -D EMULATOR=... -D PROBE_EXE=... -D WORK_DIR=... -P flush_trace_test.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND ${EMULATOR} "${PROBE_EXE}" out
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE trace)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "flush_probe.exe ended with ${status}:\n${output}")
endif()
file(READ "${WORK_DIR}/out" written)
if(NOT written STREQUAL "record;1\n")
  message(FATAL_ERROR "the result file holds [${written}], not the record written")
endif()
if(NOT output MATCHES "handle ([0-9a-f]+)")
  message(FATAL_ERROR "flush_probe.exe printed no handle:\n${output}")
endif()
set(handle "${CMAKE_MATCH_1}")

# Each trace line starts with the calling thread's id ("0024:Call ..."), and
# Wine's own threads write theirs in between: the calls are followed within
# the thread that flushed.
string(FIND "${trace}" ":Call KERNEL32.WriteFile(${handle}," write_at)
if(write_at EQUAL -1)
  message(FATAL_ERROR "no WriteFile on the result file's handle ${handle} in the trace")
endif()
string(SUBSTRING "${trace}" ${write_at} -1 after_write)
if(NOT after_write MATCHES "\n([0-9a-f]+):Call KERNEL32.FlushFileBuffers\\(${handle}\\)")
  message(FATAL_ERROR "no FlushFileBuffers on the result file's handle ${handle} "
                      "after the record was written")
endif()
set(thread "${CMAKE_MATCH_1}")
string(FIND "${after_write}" "\n${thread}:Call KERNEL32.FlushFileBuffers(${handle})" flush_at)
string(SUBSTRING "${after_write}" ${flush_at} -1 after_flush)
string(REGEX MATCHALL "\n${thread}:[^\n]*" thread_lines "${after_flush}")
list(LENGTH thread_lines count)
if(count LESS 3)
  message(FATAL_ERROR "the trace ends after FlushFileBuffers on ${handle}")
endif()
list(GET thread_lines 1 called)
list(GET thread_lines 2 returned)
if(NOT called MATCHES "Call ntdll.NtFlushBuffersFile\\(${handle},"
   OR NOT returned MATCHES "Ret +ntdll.NtFlushBuffersFile\\(\\) retval=00000000")
  message(FATAL_ERROR "FlushFileBuffers on ${handle} did not reach a successful "
                      "NtFlushBuffersFile:${called}${returned}")
endif()
