# The web edition from the native build: a second build tree, build/web,
# configured for Emscripten, whose page ends up in build/web/site.
find_program(EMCMAKE emcmake)
if(NOT EMCMAKE)
  message(STATUS "emcmake not found: the web edition and its browser tests are left out")
  return()
endif()

include(ExternalProject)
set(THREEPHASE_SITE_DIR ${CMAKE_BINARY_DIR}/web/site)
set(THREEPHASE_PROBE_DIR ${CMAKE_BINARY_DIR}/web/probe)
set(site_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
ExternalProject_Add(web_edition
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/web
  CONFIGURE_COMMAND ${site_env} ${EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
                    -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
)
# Configured anew on every build (half a second), so that a removed
# build/web comes back instead of failing the build.
ExternalProject_Add_Step(web_edition tree
  COMMAND ${CMAKE_COMMAND} -E make_directory <BINARY_DIR>
  ALWAYS ON
  DEPENDEES download
  DEPENDERS configure)
