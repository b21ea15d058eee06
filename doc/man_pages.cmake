# The manual pages get the version and the date of the build, and are
# installed compressed, as Debian does it. gzip -n keeps the name and time
# out of the header, so that two builds give the same file.
find_program(GZIP_PROGRAM gzip REQUIRED)
string(TIMESTAMP THREEPHASE_MAN_DATE "%Y-%m-%d" UTC)

set(man_pages threephase.1 threephase-report.1)
foreach(page IN LISTS man_pages)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${page}.in ${PROJECT_BINARY_DIR}/doc/${page} @ONLY)
  execute_process(COMMAND ${GZIP_PROGRAM} -9nc ${page}
                  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/doc
                  OUTPUT_FILE ${PROJECT_BINARY_DIR}/doc/${page}.gz
                  COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${PROJECT_BINARY_DIR}/doc/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
