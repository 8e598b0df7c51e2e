# Copies each library of LIBRARIES into BUNDLE_DIR under its soname (the
# name the executable asks for: libboinc.so.7 for libboinc.so.7.20.5) and
# writes version.xml, the file list of the application version. With
# API_VERSION it also names the BOINC runtime's version: the project's
# update_versions reads it from the main program's strings, which a program
# linked to the shared runtime does not hold.
file(MAKE_DIRECTORY "${BUNDLE_DIR}")
set(files "    <file>\n        <physical_name>${MAIN_PROGRAM}</physical_name>\n        <main_program/>\n    </file>\n")
foreach(library IN LISTS LIBRARIES)
  file(REAL_PATH "${library}" real)
  get_filename_component(real_name "${real}" NAME)
  string(REGEX REPLACE "(\\.so\\.[0-9]+).*$" "\\1" soname "${real_name}")
  file(COPY_FILE "${real}" "${BUNDLE_DIR}/${soname}" ONLY_IF_DIFFERENT)
  string(APPEND files "    <file>\n        <physical_name>${soname}</physical_name>\n        <copy_file/>\n    </file>\n")
endforeach()
if(API_VERSION)
  string(APPEND files "    <api_version>${API_VERSION}</api_version>\n")
endif()
file(WRITE "${BUNDLE_DIR}/version.xml.new" "<version>\n${files}</version>\n")
file(COPY_FILE "${BUNDLE_DIR}/version.xml.new" "${BUNDLE_DIR}/version.xml" ONLY_IF_DIFFERENT)
file(REMOVE "${BUNDLE_DIR}/version.xml.new")
