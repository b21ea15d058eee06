# Compiling for the web page with Emscripten.

# Keys are waited for by handing the page back to the browser (Asyncify).
# Its pass works with JavaScript-based exceptions; native WebAssembly ones
# make it abort.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Its standard library lacks floating-point to_chars and from_chars.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/cmake/web_charconv.h)

# Debian's emcc needs Debian's acorn, which a Node.js from elsewhere does not
# look for; linking is where emcc runs it.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# A page: index.html and its scripts beside threephase.js and
# threephase.wasm, all in one folder that any static web server can serve.
file(GLOB site_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/site/*)
# Written by threephase_offline below, with the version of the files.
list(FILTER site_sources EXCLUDE REGEX "/service-worker\\.js$")
# index.html is written by threephase_index below, with the style and the
# scripts it marks data-inline inside it: those are not files of the page.
set(site_index ${CMAKE_SOURCE_DIR}/site/index.html)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${site_index})
file(READ ${site_index} index_text)
string(REGEX MATCHALL "(href|src)=\"[^\"]+\" data-inline" site_inlined "${index_text}")
list(TRANSFORM site_inlined REPLACE "^(href|src)=\"([^\"]+)\" data-inline$" "${CMAKE_SOURCE_DIR}/site/\\2")
set(site_files ${site_sources})
list(REMOVE_ITEM site_files ${site_index} ${site_inlined})

# name: threephase, whose threephase.js loads threephase.wasm beside it, or
# threephase-file, which carries the .wasm inside for a page opened from
# the disk, where a browser loads scripts but fetches no files.
function(threephase_page target folder name)
  foreach(source IN LISTS site_files)
    get_filename_component(file ${source} NAME)
    configure_file(${source} ${folder}/${file} COPYONLY)
  endforeach()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${folder})
  if(name STREQUAL "threephase-file")
    target_link_options(${target} PRIVATE -sSINGLE_FILE=1)
  endif()
  target_link_options(${target} PRIVATE
    -sASYNCIFY
    # The deepest wait: a form's message bar, help over it and about over
    # the help.
    -sASYNCIFY_STACK_SIZE=65536
    -sENVIRONMENT=web
    -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=0)
endfunction()

# The page's index.html in `folder`, its style and the scripts that paint
# the screen inside it; with FIRST_SCREEN, a program of the build that
# prints its first screen (shell/first_screen.cpp), that screen drawn in it
# to be shown at the first paint.
function(threephase_index target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FIRST_SCREEN" "")
  set(tool)
  if(arg_FIRST_SCREEN)
    set(tool $<TARGET_FILE:${arg_FIRST_SCREEN}>)
  endif()
  set(writer ${CMAKE_SOURCE_DIR}/cmake/site_index.js)
  # Node.js, which emcmake names with options of its own for the programs
  # it runs.
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 node)
  # Left by a build from before they went inside.
  foreach(source IN LISTS site_inlined)
    get_filename_component(file ${source} NAME)
    file(REMOVE ${folder}/${file})
  endforeach()
  add_custom_command(OUTPUT ${folder}/index.html
    COMMAND ${node} ${writer} ${CMAKE_SOURCE_DIR}/site ${folder}/index.html ${tool}
    DEPENDS ${writer} ${site_index} ${site_inlined} ${arg_FIRST_SCREEN}
    VERBATIM)
  add_custom_target(${target}-index ALL DEPENDS ${folder}/index.html)
endfunction()

# What the page needs to open without a network and to install as an app:
# the icons of its manifest, drawn from site/icon.svg, and the service
# worker that keeps the files of `target`'s page, whose index.html
# threephase_index writes.
function(threephase_offline target folder)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  set(icons)
  foreach(size IN ITEMS 192 512)
    add_custom_command(OUTPUT ${folder}/icon-${size}.png
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${CMAKE_SOURCE_DIR}/site/icon.svg
              -o ${folder}/icon-${size}.png
      DEPENDS ${CMAKE_SOURCE_DIR}/site/icon.svg VERBATIM)
    list(APPEND icons ${folder}/icon-${size}.png)
  endforeach()
  # Everything of the page that is fetched over the network: each file of
  # site/, so that a new one cannot be left out, and what the build makes;
  # the copy for the disk (threephase-file.js) is not.
  set(kept index.html)
  foreach(source IN LISTS site_files)
    get_filename_component(file ${source} NAME)
    list(APPEND kept ${file})
  endforeach()
  list(APPEND kept threephase.js threephase.wasm icon-192.png icon-512.png)
  set(inputs)
  foreach(file IN LISTS kept)
    list(APPEND inputs ${folder}/${file})
  endforeach()
  set(template ${CMAKE_SOURCE_DIR}/site/service-worker.js)
  add_custom_command(OUTPUT ${folder}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${template} -DSITE=${folder} "-DFILES=${kept}"
            -P ${CMAKE_SOURCE_DIR}/cmake/service_worker.cmake
    DEPENDS ${template} ${CMAKE_SOURCE_DIR}/cmake/service_worker.cmake ${icons} ${target}
            ${site_files} ${folder}/index.html
    VERBATIM)
  add_custom_target(${target}-offline ALL DEPENDS ${folder}/service-worker.js)
  # index.html is written by one target only, not by two side by side.
  add_dependencies(${target}-offline ${target}-index)
endfunction()
