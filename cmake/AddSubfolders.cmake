# Adds every sub-folder of the current folder that has a CMakeLists.txt, in name order, so that a
# new test, tool, benchmark or fuzz target needs no line elsewhere.
function(add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS
       RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(folder ${child} DIRECTORY)
    add_subdirectory(${folder})
  endforeach()
endfunction()
