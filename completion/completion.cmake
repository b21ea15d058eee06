# Installed where bash-completion looks for completions on demand: its own
# pkg-config variable when it is there, taken relative to its prefix so that
# an install under another prefix (or into a package) stays inside it.
set(completions_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(bash_completion_dir bash-completion completionsdir)
  pkg_get_variable(bash_completion_prefix bash-completion prefix)
  if(bash_completion_dir AND bash_completion_prefix)
    string(REGEX REPLACE "^${bash_completion_prefix}/" "" completions_dir ${bash_completion_dir})
  endif()
endif()
set(THREEPHASE_COMPLETIONS_DIR ${completions_dir} CACHE INTERNAL "")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/threephase-report.bash DESTINATION ${completions_dir} RENAME threephase-report)
