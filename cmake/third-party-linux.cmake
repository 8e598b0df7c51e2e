# Linux builds for old hosts (cmake/linux-sysroot.cmake): the BOINC runtime,
# the parts of BOINC's library that Vantrel uses and pugixml, compiled from
# their source trees against the Debian 11 sysroot and linked in statically.
# Debian's libboinc_api.a holds no code, and Debian 12's shared BOINC and
# pugixml libraries need glibc 2.34 and GCC 12's libstdc++. The trees are
# read, never written: objects go to the build directory.
include(${CMAKE_CURRENT_LIST_DIR}/third-party-sources.cmake)
# BOINC's configure result for the target: the config.h of the sysroot's own
# libboinc-app-dev, made by Debian for this architecture and this glibc.
set(BOINC_CONFIG_HEADER "${VANTREL_SYSROOT}/usr/include/boinc/config.h")
if(NOT EXISTS "${BOINC_CONFIG_HEADER}")
  message(FATAL_ERROR "No BOINC config.h in the sysroot: ${BOINC_CONFIG_HEADER}")
endif()
configure_file("${BOINC_CONFIG_HEADER}" "${CMAKE_BINARY_DIR}/boinc-config/config.h" COPYONLY)

set(BOINC_LINUX_SOURCES
  api/boinc_api.cpp
  lib/app_ipc.cpp lib/cc_config.cpp lib/coproc.cpp lib/diagnostics.cpp lib/filesys.cpp
  lib/gui_rpc_client.cpp lib/gui_rpc_client_ops.cpp lib/hostinfo.cpp lib/keyword.cpp
  lib/md5.cpp lib/md5_file.cpp lib/mem_usage.cpp lib/mfile.cpp lib/miofile.cpp
  lib/network.cpp lib/notice.cpp lib/opencl_boinc.cpp lib/parse.cpp lib/prefs.cpp
  lib/proc_control.cpp lib/procinfo.cpp lib/procinfo_unix.cpp lib/proxy_info.cpp
  lib/shmem.cpp lib/str_util.cpp lib/unix_util.cpp lib/url.cpp lib/util.cpp)
list(TRANSFORM BOINC_LINUX_SOURCES PREPEND "${BOINC_SOURCE_DIR}/")

add_library(boinc_linux STATIC ${BOINC_LINUX_SOURCES})
# Third-party code: built without our warnings.
target_compile_options(boinc_linux PRIVATE -w)
target_include_directories(boinc_linux SYSTEM PUBLIC
  "${CMAKE_BINARY_DIR}/boinc-config" "${BOINC_SOURCE_DIR}" "${BOINC_SOURCE_DIR}/lib"
  "${BOINC_SOURCE_DIR}/api")
find_package(Threads REQUIRED)
target_link_libraries(boinc_linux PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

add_library(pugixml_linux STATIC "${PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
target_compile_options(pugixml_linux PRIVATE -w)
target_include_directories(pugixml_linux SYSTEM PUBLIC "${PUGIXML_SOURCE_DIR}/src")

# libpci names display adapters: the sysroot's libpci.so.3, shipped in the
# bundle (it needs libudev.so.1, which every systemd host has).
find_library(LIBPCI_SHARED_LIBRARY NAMES libpci.so.3 pci REQUIRED)
find_path(LIBPCI_INCLUDE_DIR pci/pci.h REQUIRED)
add_library(libpci_linux INTERFACE)
target_link_libraries(libpci_linux INTERFACE ${LIBPCI_SHARED_LIBRARY})
target_include_directories(libpci_linux SYSTEM INTERFACE ${LIBPCI_INCLUDE_DIR})

# Every program and library of these builds links the C++ runtime in
# (cmake/linux-sysroot.cmake); the programs also get the definitions it needs
# on an old glibc (runtime_linux).
add_library(runtime_linux INTERFACE)
target_link_libraries(boinc_linux PUBLIC runtime_linux)
target_sources(runtime_linux INTERFACE "${CMAKE_SOURCE_DIR}/src/platform/libstdcxx-oldglibc.cc")
