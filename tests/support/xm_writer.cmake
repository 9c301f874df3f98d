# The XM writer library, also included by bench/ and fuzz/ when the tests are
# not part of the build.
if(NOT TARGET miravel_xm_writer)
  add_library(miravel_xm_writer STATIC
    ${CMAKE_CURRENT_LIST_DIR}/xm_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xm_fixture_set.cpp
  )
  target_include_directories(miravel_xm_writer PUBLIC ${CMAKE_CURRENT_LIST_DIR})
endif()
