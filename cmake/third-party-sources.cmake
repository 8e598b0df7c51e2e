# Where the BOINC and pugixml source trees are, for the builds that compile
# them (Windows, and Linux for old hosts): a variable each, defaulting to the
# trees beside the checkout, checked before anything is built from them.
set(BOINC_SOURCE_DIR "${CMAKE_SOURCE_DIR}/../shared/third_party/boinc-7.20.5"
    CACHE PATH "BOINC source tree (tag client_release/7.20/7.20.5)")
set(PUGIXML_SOURCE_DIR "${CMAKE_SOURCE_DIR}/../shared/third_party/pugixml-1.13"
    CACHE PATH "pugixml source tree (tag v1.13)")
get_filename_component(BOINC_SOURCE_DIR "${BOINC_SOURCE_DIR}" ABSOLUTE)
get_filename_component(PUGIXML_SOURCE_DIR "${PUGIXML_SOURCE_DIR}" ABSOLUTE)
if(NOT EXISTS "${BOINC_SOURCE_DIR}/api/boinc_api.cpp")
  message(FATAL_ERROR "No BOINC source tree at BOINC_SOURCE_DIR=${BOINC_SOURCE_DIR}")
endif()
if(NOT EXISTS "${PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
  message(FATAL_ERROR "No pugixml source tree at PUGIXML_SOURCE_DIR=${PUGIXML_SOURCE_DIR}")
endif()
