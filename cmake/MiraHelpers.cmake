# mira_add_test(NAME SOURCES src... LIBS lib...)
# Builds one GoogleTest executable and registers its cases with CTest.
# Tests find the real archives through MIRA_FIXTURES (MIRA_FIXTURES_REQUIRED: their absence is a
# failure, not a skip; tests/support/real_archives.h) and the source tree through MIRA_SOURCE_DIR.
function(mira_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MIRA_FIXTURES="${MIRA_REAL_ARCHIVES_DIR}"
    MIRA_FIXTURES_REQUIRED=$<BOOL:${MIRA_REQUIRE_REAL_ARCHIVES}>
    MIRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MIRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# mira_add_program(NAME OBJECTS)
# A program made of the object library OBJECTS: NAME for the build tree, and NAME-installed, the
# same objects linked again into installed/bin with a run path relative to $ORIGIN, which
# `cmake --install` installs under the name NAME.
function(mira_add_program name objects)
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${objects})
  add_executable(${name}-installed)
  target_link_libraries(${name}-installed PRIVATE ${objects})
  set_target_properties(${name}-installed PROPERTIES
    OUTPUT_NAME ${name}
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/installed/${CMAKE_INSTALL_BINDIR}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${MIRA_INSTALL_RPATH}")
  install(TARGETS ${name}-installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(mira_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
