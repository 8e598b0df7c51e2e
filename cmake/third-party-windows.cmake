# Windows: the BOINC runtime, the parts of BOINC's library that Vantrel uses
# and pugixml, compiled from their source trees (Debian ships them for Linux
# only). The trees are read, never written: objects go to the build directory.
include(${CMAKE_CURRENT_LIST_DIR}/third-party-sources.cmake)

# The runtime (boinc_api.cpp) and the library files that it and Vantrel link
# in, and nothing more: the GUI RPC client (gui_rpc_client*.cpp, network,
# cc_config, notice, keyword) is not part of BOINC's own MinGW library and is
# added here; base64, mem_usage and gui_rpc_client_print of that library are
# left out, nothing calls them.
set(BOINC_WINDOWS_SOURCES
  api/boinc_api.cpp
  lib/app_ipc.cpp lib/cc_config.cpp lib/coproc.cpp
  lib/diagnostics.cpp lib/diagnostics_win.cpp lib/filesys.cpp
  lib/gui_rpc_client.cpp lib/gui_rpc_client_ops.cpp
  lib/hostinfo.cpp lib/keyword.cpp lib/md5.cpp lib/md5_file.cpp
  lib/mfile.cpp lib/miofile.cpp lib/network.cpp lib/notice.cpp lib/opencl_boinc.cpp
  lib/parse.cpp lib/prefs.cpp lib/proc_control.cpp lib/procinfo.cpp
  lib/procinfo_win.cpp lib/proxy_info.cpp lib/shmem.cpp lib/stackwalker_win.cpp
  lib/str_util.cpp lib/url.cpp lib/util.cpp lib/win_util.cpp lib/wslinfo.cpp)
list(TRANSFORM BOINC_WINDOWS_SOURCES PREPEND "${BOINC_SOURCE_DIR}/")

add_library(boinc_windows STATIC ${BOINC_WINDOWS_SOURCES})
# Third-party code: built with its own defines and without our warnings. The
# defines are BOINC's own, for its files only: its headers compile without
# them (under MinGW they set what they need), so Vantrel's files include them
# and see none. The Windows version the build targets (Windows 7) is the whole
# build's, so that the system headers declare the same on both sides.
target_compile_options(boinc_windows PRIVATE -w --include "${BOINC_SOURCE_DIR}/version.h")
target_compile_definitions(boinc_windows PRIVATE
  MINGW_WIN32 HAVE_STRCASECMP _WIN32 WIN32 _MT BOINC NODB _CONSOLE)
target_compile_definitions(boinc_windows PUBLIC _WIN32_WINNT=0x0601)
target_include_directories(boinc_windows SYSTEM PUBLIC
  "${BOINC_SOURCE_DIR}" "${BOINC_SOURCE_DIR}/lib" "${BOINC_SOURCE_DIR}/api"
  "${BOINC_SOURCE_DIR}/win_build")
target_link_libraries(boinc_windows PUBLIC ws2_32 psapi userenv winmm)

add_library(pugixml_windows STATIC "${PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
target_compile_options(pugixml_windows PRIVATE -w)
target_include_directories(pugixml_windows SYSTEM PUBLIC "${PUGIXML_SOURCE_DIR}/src")
