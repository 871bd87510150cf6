# quiva_faults: the module compiled with its fault points (see module/frame/faults.hpp),
# as faults/quiva.abi3.so in the build tree. Built only with -DQUIVA_FAULT_POINTS=ON for
# tools/run-faults; no install rule, so no wheel can hold it.
Python_add_library(quiva_faults MODULE USE_SABI 3.9 WITH_SOABI ${QUIVA_MODULE_SOURCES})
set_target_properties(quiva_faults PROPERTIES
  OUTPUT_NAME quiva
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/faults)
target_compile_definitions(quiva_faults PRIVATE Py_LIMITED_API=0x03090000 QUIVA_FAULT_POINTS)
target_compile_options(quiva_faults PRIVATE ${QUIVA_WARNINGS})
target_include_directories(quiva_faults PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quiva_faults PRIVATE quiva_core)
