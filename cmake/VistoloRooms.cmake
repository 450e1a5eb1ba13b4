# One library per folder of the house (a room). Its headers are reachable as "folder/x.h" by the
# room itself and by what links it, and no other folder of the source tree is: each room exports a
# folder of the build tree of its own, which holds one link to the room's sources. An include of
# a room above therefore fails to compile. Each room is also linked whole into an empty program
# with only the rooms below it, so a call of a room above fails to link.
set(VISTOLO_EXPORTS ${PROJECT_BINARY_DIR}/exports)
set(VISTOLO_EMPTY_MAIN ${PROJECT_BINARY_DIR}/exports/empty_main.cpp)
file(WRITE ${VISTOLO_EMPTY_MAIN} "int main() { return 0; }\n")
function(vistolo_export target folder)
  set(root ${VISTOLO_EXPORTS}/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
function(vistolo_room target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
    ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  add_library(${target} STATIC ${sources})
  vistolo_export(${target} ${folder})
  target_link_libraries(${target} PRIVATE vistolo_warnings)
  target_compile_definitions(${target} PUBLIC QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS)
  add_executable(${target}_linkcheck ${VISTOLO_EMPTY_MAIN})
  target_link_libraries(${target}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>"
    vistolo_warnings)
endfunction()
