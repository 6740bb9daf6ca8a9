# The documents `cmake --install` puts beside the programs, and the Debian package of the whole
# install (scripts/package makes it with CPack from the release build, whose prefix is /usr).

# The package's documents: the README, the copyright in the machine-readable format, and the
# changelog that Debian keeps compressed (-n: no name or date inside, so the same bytes each time).
set(MIRA_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DOCDIR}/changelog.gz)
add_custom_command(OUTPUT ${MIRA_CHANGELOG_GZ}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${MIRA_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  VERBATIM)
add_custom_target(mira_changelog ALL DEPENDS ${MIRA_CHANGELOG_GZ})
install(FILES README.md packaging/debian/copyright ${MIRA_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirrandel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Mirrandel maintainers <maintainers@mirrandel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runtime and tools of the Mirrandel OS/2 installer")
set(CPACK_PACKAGE_DESCRIPTION
  "Mirrandel's INSTALL.EXE is a self-extracting installer for an OS/2\n"
  "Presentation Manager application, run on Linux through libos2, an emulated\n"
  "OS/2 platform layer. This package holds libos2, the installer stub that\n"
  "installers are made of, and the maintainers' tools: mira-archive (create,\n"
  "list, test and extract archives and installers) and os2ctl (look into the\n"
  "emulated OS/2 machine). An installer made with them runs on any machine\n"
  "with this package installed.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the binaries; libos2 is the package's own, found in the build tree's folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/${MIRA_PRIVATE_DIR})
# The displays' libraries, which libos2 loads when a display is chosen and so no binary names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6, libtinfo6, libcairo2, libfontconfig1, libx11-6")
set(CPACK_STRIP_FILES ON)
# CPack adds maintainer scripts that call ldconfig, as for any library under /usr/lib; for the
# private libos2 they are needless but harmless (lintian warns: maintscript-calls-ldconfig), and
# scripts of our own that did nothing would be warned of as empty.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/MiraCompressManPages.cmake)
include(CPack)

# `installable`: what `cmake --install` copies, without the tests and benchmarks: every target of
# every folder but tests/ and bench/. scripts/demo builds it, so an install may follow the demo.
function(mira_installable_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  set(kept)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded)
      list(APPEND kept ${target})
    endif()
  endforeach()
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    if(NOT child MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench)(/|$)")
      mira_installable_targets(${child} more)
      list(APPEND kept ${more})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()
mira_installable_targets(${PROJECT_SOURCE_DIR} MIRA_INSTALLABLE)
add_custom_target(installable)
add_dependencies(installable ${MIRA_INSTALLABLE})
