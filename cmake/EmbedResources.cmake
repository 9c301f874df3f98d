# miravel_embed_resources(<target> [<type> <id> <file>]...)
#
# Builds the program resource table into <target>: each file's bytes become one
# entry keyed by its resource type and integer identifier, looked up at run time
# through platform/program_resources.h. The table is regenerated whenever one
# of the files changes.
set(MIRAVEL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_resources_script.cmake)

function(miravel_embed_resources target)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  set(entries "")
  set(files "")
  list(LENGTH ARGN count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 3)
      math(EXPR id_index "${index} + 1")
      math(EXPR file_index "${index} + 2")
      list(GET ARGN ${index} type)
      list(GET ARGN ${id_index} id)
      list(GET ARGN ${file_index} file)
      get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND entries "${type}:${id}:${file}")
      list(APPEND files ${file})
    endforeach()
  endif()
  string(REPLACE ";" "|" entries_arg "${entries}")
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${generated} -DENTRIES=${entries_arg} -P ${MIRAVEL_EMBED_SCRIPT}
    DEPENDS ${files} ${MIRAVEL_EMBED_SCRIPT}
    COMMENT "Embedding program resources into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
