# The folders of the product are layers. Each is one static library that may
# use only the layers it names, so the build file shows the architecture:
#
#   tresk_layer(door USES formats platform SOURCES a.cc b.cc)
#
# makes the library tresk_door from door/a.cc and door/b.cc, linking
# tresk_formats and tresk_platform, and records the arrows for the include
# check (cmake/check_layers.cmake), which fails the build when a file of a
# folder includes a header of a folder that its layer does not name.

function(tresk_layer name)
  cmake_parse_arguments(LAYER "" "" "USES;SOURCES" ${ARGN})
  add_library(tresk_${name} STATIC ${LAYER_SOURCES})
  target_include_directories(tresk_${name} PUBLIC ${PROJECT_SOURCE_DIR}
                             ${PROJECT_BINARY_DIR}/generated)
  foreach(used ${LAYER_USES})
    target_link_libraries(tresk_${name} PUBLIC tresk_${used})
  endforeach()
  string(REPLACE ";" "," uses "${LAYER_USES}")
  set_property(GLOBAL APPEND PROPERTY TRESK_LAYERS "${name}:${uses}")
endfunction()

# The include check, run by every build and by the tests.
function(tresk_layer_check)
  get_property(layers GLOBAL PROPERTY TRESK_LAYERS)
  string(REPLACE ";" "|" encoded "${layers}")
  set(command ${CMAKE_COMMAND} "-DROOT=${PROJECT_SOURCE_DIR}"
      "-DLAYERS=${encoded}" -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
  add_custom_target(layer_check ALL COMMAND ${command} VERBATIM)
  set(TRESK_LAYER_CHECK_COMMAND ${command} PARENT_SCOPE)
endfunction()
