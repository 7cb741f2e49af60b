# quillet_library(NAME "INTERNAL_DEPS" EXTERNAL_DEPS...)
# One static library per source folder; every .cpp in the folder belongs to it (client/main.cpp is the
# executable's own). A folder with no sources yet is an interface library, so the others still link.
function(quillet_library name internal_deps)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/client/main\\.cpp$")
  set(target quillet_${name})
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/${name})
    target_link_libraries(${target} PUBLIC ${internal_deps} ${ARGN})
    # The fuzz build's coverage hooks (empty unless QUILLET_FUZZ).
    target_compile_options(${target} PRIVATE ${QUILLET_FUZZ_COVERAGE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/${name})
    target_link_libraries(${target} INTERFACE ${internal_deps} ${ARGN})
  endif()
endfunction()
