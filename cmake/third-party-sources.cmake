# Where the BOINC and pugixml source trees are, for the builds that compile
# them (Windows, and Linux for old hosts): a variable each, defaulting to the
# trees beside the checkout, checked before anything is built from them. The
# builds are made and tested against these versions only; another tree (or a
# folder that is not one) fails the configure with one line saying which.
set(VANTREL_BOINC_VERSION 7.20.5)
set(VANTREL_PUGIXML_VERSION 1.13)
set(BOINC_SOURCE_DIR "${CMAKE_SOURCE_DIR}/../shared/third_party/boinc-${VANTREL_BOINC_VERSION}"
    CACHE PATH "BOINC source tree (tag client_release/7.20/${VANTREL_BOINC_VERSION})")
set(PUGIXML_SOURCE_DIR "${CMAKE_SOURCE_DIR}/../shared/third_party/pugixml-${VANTREL_PUGIXML_VERSION}"
    CACHE PATH "pugixml source tree (tag v${VANTREL_PUGIXML_VERSION})")
get_filename_component(BOINC_SOURCE_DIR "${BOINC_SOURCE_DIR}" ABSOLUTE)
get_filename_component(PUGIXML_SOURCE_DIR "${PUGIXML_SOURCE_DIR}" ABSOLUTE)

# The version a tree states in its header: BOINC's version.h names it as a
# string, pugixml.hpp as a number (1130 for 1.13).
function(vantrel_tree_version header pattern out)
  set(found "")
  if(EXISTS "${header}")
    file(STRINGS "${header}" lines REGEX "${pattern}" LIMIT_COUNT 1)
    if(lines MATCHES "${pattern}")
      set(found "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

vantrel_tree_version("${BOINC_SOURCE_DIR}/version.h"
  "#define BOINC_VERSION_STRING \"([^\"]*)\"" boinc_version)
if(NOT EXISTS "${BOINC_SOURCE_DIR}/api/boinc_api.cpp" OR boinc_version STREQUAL "")
  message(FATAL_ERROR "No BOINC source tree at BOINC_SOURCE_DIR=${BOINC_SOURCE_DIR} "
                      "(expected ${VANTREL_BOINC_VERSION} with api/ and version.h)")
elseif(NOT boinc_version STREQUAL VANTREL_BOINC_VERSION)
  message(FATAL_ERROR "BOINC source tree ${BOINC_SOURCE_DIR} is version ${boinc_version}, "
                      "expected ${VANTREL_BOINC_VERSION}")
endif()

vantrel_tree_version("${PUGIXML_SOURCE_DIR}/src/pugixml.hpp"
  "#[ \t]*define PUGIXML_VERSION ([0-9]+)" pugixml_number)
if(NOT EXISTS "${PUGIXML_SOURCE_DIR}/src/pugixml.cpp" OR pugixml_number STREQUAL "")
  message(FATAL_ERROR "No pugixml source tree at PUGIXML_SOURCE_DIR=${PUGIXML_SOURCE_DIR} "
                      "(expected ${VANTREL_PUGIXML_VERSION} with src/pugixml.hpp)")
endif()
math(EXPR pugixml_major "${pugixml_number} / 1000")
math(EXPR pugixml_minor "(${pugixml_number} % 1000) / 10")
set(pugixml_version "${pugixml_major}.${pugixml_minor}")
if(NOT pugixml_version STREQUAL VANTREL_PUGIXML_VERSION)
  message(FATAL_ERROR "pugixml source tree ${PUGIXML_SOURCE_DIR} is version ${pugixml_version}, "
                      "expected ${VANTREL_PUGIXML_VERSION}")
endif()
