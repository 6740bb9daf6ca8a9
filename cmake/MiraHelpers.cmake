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
