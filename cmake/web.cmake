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

# A page: index.html and its script and style beside threephase.js and
# threephase.wasm, all in one folder that any static web server can serve.
file(GLOB site_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/site/*)

# name: threephase, whose threephase.js loads threephase.wasm beside it, or
# threephase-file, which carries the .wasm inside for a page opened from
# the disk, where a browser loads scripts but fetches no files.
function(threephase_page target folder name)
  foreach(source IN LISTS site_sources)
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
