# Import libraries for MATLAB's libmx.dll and libmex.dll, made from the
# project's own lists of the names the plug-ins import (host/win64/*.def).
# Nothing of MATLAB is needed to link the Windows plug-ins.
set(PHASEKIT_IMPORT_DIR ${CMAKE_BINARY_DIR}/imports)
set(imports)
foreach(dll IN ITEMS libmx libmex)
  set(def ${PROJECT_SOURCE_DIR}/host/win64/${dll}.def)
  set(lib ${PHASEKIT_IMPORT_DIR}/${dll}_matlab.a)
  add_custom_command(OUTPUT ${lib}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PHASEKIT_IMPORT_DIR}
                     COMMAND ${PHASEKIT_DLLTOOL} -d ${def} -D ${dll}.dll -l ${lib}
                     DEPENDS ${def} VERBATIM)
  list(APPEND imports ${lib})
endforeach()
add_custom_target(phasekit_matlab_import_libraries DEPENDS ${imports})
add_library(phasekit_matlab_imports INTERFACE)
add_dependencies(phasekit_matlab_imports phasekit_matlab_import_libraries)
target_link_libraries(phasekit_matlab_imports INTERFACE ${imports})

# One .mexw64 per gateway: exports mexFunction only (the gateway's one
# dllexport), imports libmx.dll, libmex.dll and Windows system DLLs.
function(phasekit_win64_plugin name)
  add_library(${name}_win64 MODULE ${name}.cpp ${PHASEKIT_WORKSPACE_BINDING})
  target_link_libraries(${name}_win64 PRIVATE phasekit_host_own phasekit_core
                        phasekit_matlab_imports)
  set_target_properties(${name}_win64 PROPERTIES
      OUTPUT_NAME ${name} PREFIX "" SUFFIX .mexw64
      LIBRARY_OUTPUT_DIRECTORY ${PHASEKIT_DIST_DIR}/win64)
  target_link_options(${name}_win64 PRIVATE -s -Wl,--no-undefined)
endfunction()
