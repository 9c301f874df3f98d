# The module set for comparing renders with other trackers and for speed
# measurements, and the program that writes it (write-module-set DIR). Also
# included by bench/ when the tests are not part of the build.
include(${CMAKE_CURRENT_LIST_DIR}/xm_writer.cmake)
if(NOT TARGET miravel_peer_module_set)
  add_library(miravel_peer_module_set STATIC ${CMAKE_CURRENT_LIST_DIR}/peer_module_set.cpp)
  target_include_directories(miravel_peer_module_set PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(miravel_peer_module_set PUBLIC miravel_xm_writer)
  add_executable(write-module-set ${CMAKE_CURRENT_LIST_DIR}/write_module_set.cpp)
  target_link_libraries(write-module-set PRIVATE miravel_peer_module_set)
endif()
