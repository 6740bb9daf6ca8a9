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

# mira_add_program(NAME OBJECTS [STUB])
# A program made of the object library OBJECTS, linked once where `cmake --install` puts it: a tool
# in bin/, with a run path relative to its own folder; the installer stub (STUB) in the private
# library folder, with absolute run paths only (the build tree's folder and the installed one, the
# former dropped at install time, the latter made the one under the prefix actually installed to).
function(mira_add_program name objects)
  cmake_parse_arguments(ARG "STUB" "" "" ${ARGN})
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${objects})
  if(ARG_STUB)
    # The run path is set here in full, rather than left to CMake's build run path, which would
    # end it with an empty entry. The install shortens it in place, relinking nothing, to the
    # private folder under the prefix it installs to; a prefix too long for the room the build
    # tree's entry leaves keeps the configured one, with a warning.
    set(build_rpath "${PROJECT_BINARY_DIR}/${MIRA_PRIVATE_DIR}:${MIRA_INSTALL_FULL_PRIVATEDIR}")
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${MIRA_PRIVATE_DIR}
      BUILD_WITH_INSTALL_RPATH ON
      INSTALL_RPATH "${build_rpath}")
    install(TARGETS ${name} RUNTIME DESTINATION ${MIRA_PRIVATE_DIR})
    install(CODE "
      set(installed \"\${CMAKE_INSTALL_PREFIX}/${MIRA_PRIVATE_DIR}\")
      string(LENGTH \"\${installed}\" need)
      string(LENGTH \"${build_rpath}\" room)
      if(NOT IS_ABSOLUTE \"\${installed}\" OR need GREATER room)
        message(WARNING \"${name}: the installed stub's run path names ${MIRA_INSTALL_FULL_PRIVATEDIR}, not \${installed}\")
        set(installed \"${MIRA_INSTALL_FULL_PRIVATEDIR}\")
      endif()
      file(RPATH_CHANGE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MIRA_PRIVATE_DIR}/${name}\"
        OLD_RPATH \"${build_rpath}\" NEW_RPATH \"\${installed}\")")
  else()
    set_target_properties(${name} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR}
      BUILD_WITH_INSTALL_RPATH ON
      INSTALL_RPATH "${MIRA_TOOL_RPATH}")
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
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
