# Build for Linux hosts as old as Debian 11 (glibc 2.31), for x86_64 or
# aarch64 (VANTREL_TARGET_ARCH), with this machine's GCC 12 (the aarch64 cross
# compiler of g++-aarch64-linux-gnu for aarch64) against a sysroot of Debian
# 11 packages (VANTREL_SYSROOT, made by scripts/debian-root). Used by
# scripts/build-portable.
#
# GCC is made to take the C library, its headers and its start files from the
# sysroot alone: Debian's compilers search their own target folders
# (/usr/lib/x86_64-linux-gnu, /usr/aarch64-linux-gnu) before any sysroot, and
# those hold glibc 2.36. Only GCC's own parts come from the compiler: its C++
# headers, libgcc and libstdc++.a.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT VANTREL_TARGET_ARCH)
  set(VANTREL_TARGET_ARCH x86_64)
endif()
if(NOT VANTREL_SYSROOT)
  message(FATAL_ERROR "VANTREL_SYSROOT must name the Debian 11 sysroot (scripts/debian-root)")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_TARGET_ARCH VANTREL_SYSROOT)

if(VANTREL_TARGET_ARCH STREQUAL "aarch64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(VANTREL_TRIPLET aarch64-linux-gnu)
elseif(VANTREL_TARGET_ARCH STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(VANTREL_TRIPLET x86_64-linux-gnu)
else()
  message(FATAL_ERROR "VANTREL_TARGET_ARCH is x86_64 or aarch64, not ${VANTREL_TARGET_ARCH}")
endif()
set(CMAKE_C_COMPILER ${VANTREL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VANTREL_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VANTREL_TRIPLET})
set(CMAKE_SYSROOT ${VANTREL_SYSROOT})

# Headers: GCC's C++ and builtin headers, then the sysroot's, nothing else.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
                OUTPUT_VARIABLE gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
if(VANTREL_TARGET_ARCH STREQUAL "aarch64")
  set(cxx_include /usr/${VANTREL_TRIPLET}/include/c++/${gcc_version})
  set(cxx_target_include ${cxx_include}/${VANTREL_TRIPLET})
else()
  set(cxx_include /usr/include/c++/${gcc_version})
  set(cxx_target_include /usr/include/${VANTREL_TRIPLET}/c++/${gcc_version})
endif()
set(include_flags "-nostdinc")
foreach(dir ${cxx_include} ${cxx_target_include} ${cxx_include}/backward ${gcc_include}
        ${VANTREL_SYSROOT}/usr/include/${VANTREL_TRIPLET} ${VANTREL_SYSROOT}/usr/include)
  string(APPEND include_flags " -isystem ${dir}")
endforeach()
# The C compiler must not see the C++ folders.
set(c_include_flags "-nostdinc")
foreach(dir ${gcc_include} ${VANTREL_SYSROOT}/usr/include/${VANTREL_TRIPLET}
        ${VANTREL_SYSROOT}/usr/include)
  string(APPEND c_include_flags " -isystem ${dir}")
endforeach()
set(CMAKE_CXX_FLAGS_INIT "${include_flags}")
set(CMAKE_C_FLAGS_INIT "${c_include_flags}")

# Start files and libraries: the sysroot's folders before the compiler's.
set(sysroot_libs ${VANTREL_SYSROOT}/lib/${VANTREL_TRIPLET} ${VANTREL_SYSROOT}/usr/lib/${VANTREL_TRIPLET})
# GCC 12's libstdc++ is linked in (the hosts' own is older), libgcc stays
# shared: its static unwinder calls _dl_find_object (glibc 2.35), and every
# glibc host has a libgcc_s.so.1 that serves it. glibc stays shared, so that
# the GPU probes can load the vendors' libraries.
set(link_flags "-static-libstdc++ -B${VANTREL_SYSROOT}/usr/lib/${VANTREL_TRIPLET}/")
foreach(dir ${sysroot_libs})
  string(APPEND link_flags " -L${dir} -Wl,-rpath-link,${dir}")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")

set(CMAKE_FIND_ROOT_PATH ${VANTREL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# aarch64 programs run through qemu-user (binfmt, scripts/binfmt-aarch64)
# with the sysroot as their root for the loader and libraries.
if(VANTREL_TARGET_ARCH STREQUAL "aarch64")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env QEMU_LD_PREFIX=${VANTREL_SYSROOT})
endif()
set(VANTREL_SYSROOT_BUILD ON)
