# The layer rule of the source tree: an include may point only to a folder of a
# lower layer (a folder never includes itself across this check). Reads every
# .cpp and .h below the product folders; lists each upward or sideways include
# and fails when there is one.
#
#   cmake -DQUELLE=<source root> -P tools/schichten.cmake
if(NOT QUELLE)
  get_filename_component(QUELLE "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

# folder -> layer; a higher number builds on the lower ones
set(schicht_platform/core 0)
foreach(f sql ini rtf print mail widgets)
  set(schicht_platform/${f} 1)
endforeach()
set(schicht_platform/dataset 2)
set(schicht_platform/report 2)
set(schicht_data 3)
set(schicht_services 4)
set(schicht_richtext 5)
set(schicht_capture 5)
set(schicht_maintenance 5)
set(schicht_masterdata 6)
set(schicht_output 6)
set(schicht_einvoice 7)
set(schicht_app 8)

# "platform/sql/x.h" -> platform/sql, "output/x.h" -> output
function(ordner_von pfad ergebnis)
  string(REGEX MATCH "^platform/[^/]+" p "${pfad}")
  if(NOT p)
    string(REGEX MATCH "^[^/]+" p "${pfad}")
  endif()
  set(${ergebnis} "${p}" PARENT_SCOPE)
endfunction()

set(verstoesse 0)
set(gelesen 0)
file(GLOB_RECURSE dateien RELATIVE "${QUELLE}"
     "${QUELLE}/platform/*.cpp" "${QUELLE}/platform/*.h" "${QUELLE}/data/*.cpp" "${QUELLE}/data/*.h"
     "${QUELLE}/services/*.cpp" "${QUELLE}/services/*.h" "${QUELLE}/richtext/*.cpp" "${QUELLE}/richtext/*.h"
     "${QUELLE}/capture/*.cpp" "${QUELLE}/capture/*.h" "${QUELLE}/maintenance/*.cpp" "${QUELLE}/maintenance/*.h"
     "${QUELLE}/masterdata/*.cpp" "${QUELLE}/masterdata/*.h" "${QUELLE}/output/*.cpp" "${QUELLE}/output/*.h"
     "${QUELLE}/einvoice/*.cpp" "${QUELLE}/einvoice/*.h" "${QUELLE}/app/*.cpp" "${QUELLE}/app/*.h")
foreach(datei IN LISTS dateien)
  ordner_von("${datei}" von)
  if(NOT DEFINED schicht_${von})
    message(SEND_ERROR "${datei}: folder ${von} has no layer in tools/schichten.cmake")
    math(EXPR verstoesse "${verstoesse} + 1")
    continue()
  endif()
  math(EXPR gelesen "${gelesen} + 1")
  file(STRINGS "${QUELLE}/${datei}" zeilen REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
  foreach(zeile IN LISTS zeilen)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" ziel "${zeile}")
    ordner_von("${ziel}" nach)
    if(nach STREQUAL von OR NOT DEFINED schicht_${nach})
      continue() # its own folder, or outside the product (tests, generated headers)
    endif()
    if(NOT schicht_${nach} LESS schicht_${von})
      message(SEND_ERROR "${datei}: includes ${ziel} (layer ${schicht_${nach}} >= ${schicht_${von}})")
      math(EXPR verstoesse "${verstoesse} + 1")
    endif()
  endforeach()
endforeach()
if(verstoesse GREATER 0)
  message(FATAL_ERROR "${verstoesse} include(s) against the layers")
endif()
message(STATUS "layers kept: ${gelesen} files, no include points to a higher or sibling folder")
