# Run by CPack between staging the install and packing it: the man pages gzipped, as Debian keeps
# them (-n: no name or date inside, the same bytes each time). `cmake --install` leaves them plain.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(found FALSE)
foreach(file ${staged})
  if(file MATCHES "/share/man/man[0-9]/[^/]+\\.[0-9]$")
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${file} cannot be compressed")
    endif()
    set(found TRUE)
  elseif(file MATCHES "/share/man/man[0-9]/[^/]+\\.[0-9]\\.gz$")
    set(found TRUE)   # compressed by an earlier run of the script
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "no man pages in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
