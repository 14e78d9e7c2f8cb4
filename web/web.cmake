# The game as a web page, built with Emscripten (emcmake cmake; scripts/web
# does it): the game's library compiled to WebAssembly with the browser's
# backend (platform/web/), and a static folder web/ in the build tree with
# index.html, ormen.js, ormen.wasm, the page's script, its icons, the app's
# manifest and service worker, every file but index.html, sw.js and
# manifest.webmanifest named by its content (tools/name_page.py). The asset files
# are embedded in the .wasm (two kilobytes) and copied into the play
# directory in the browser's storage at start, as the desktop copies its
# installed ones.
#
# The glyph converter runs at build time: built by Emscripten too, as a
# program for node with the host's files (NODERAWFS), and run under node.

# node 20's own fetch breaks this Emscripten's loader: the build's tools run
# without it.
set(ORMEN_NODE /usr/bin/node CACHE FILEPATH "node, to run the build's tools")
set(ORMEN_TOOL_RUNNER "${ORMEN_NODE}::--no-experimental-fetch")
set(ORMEN_ROOT ${PROJECT_SOURCE_DIR})
include(tools/game_sources.cmake)
target_link_options(ormen_fontgen PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node)

# No PNG screenshots in the page (no libpng for the browser); the rest of
# the game is as on the desktop, the headless display included (a replay is
# checked on one before it is watched).
list(FILTER ORMEN_GAME_SOURCES EXCLUDE REGEX "platform/window/screenshot")
file(GLOB ORMEN_WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/*.cpp)

# The game's end (ProgramStop) unwinds as a C++ exception; JavaScript's
# exceptions carry it (WebAssembly's own break Asyncify in this toolchain).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Link-time optimization: the whole program's dead code dropped and its
# calls inlined across files, the .wasm some 30 KB smaller after gzip
# (the game's code is the same C++; every replay verifies in the page).
add_compile_options(-flto)
add_link_options(-flto)

add_library(ormen_game STATIC ${ORMEN_GAME_SOURCES} ${ORMEN_GLYPH_SOURCE} ${ORMEN_CATALOGUE_SOURCE} ${ORMEN_VERSION_SOURCE}
                              ${ORMEN_WEB_SOURCES})
add_dependencies(ormen_game ormen_build_version)
target_include_directories(ormen_game PUBLIC ${PROJECT_SOURCE_DIR})

# The page is built into page-built/ under its own names, and web/ is made
# of it at the end, named by content.
set(ORMEN_PAGE_BUILT ${PROJECT_BINARY_DIR}/page-built)
set(ORMEN_WEB_DIR ${PROJECT_BINARY_DIR}/web)
add_executable(ormen_web programs/web_main.cpp programs/shared_options.cpp
                         programs/replay_check.cpp programs/run_start.cpp)
target_link_libraries(ormen_web PRIVATE ormen_game)
set_target_properties(ormen_web PROPERTIES OUTPUT_NAME ormen RUNTIME_OUTPUT_DIRECTORY ${ORMEN_PAGE_BUILT})
set(ORMEN_WEB_LIBRARY ${PROJECT_SOURCE_DIR}/platform/web/web_backend.js)
# The storage's sync with its failures told (after -lidbfs.js, whose sync it
# replaces).
set(ORMEN_WEB_STORAGE ${PROJECT_SOURCE_DIR}/platform/web/web_storage.js)
# Asyncify lets the game's loops wait for the frame deep inside their calls
# as they do on the desktop: the wait (and fsync, which writes the storage)
# gives the browser its turn and comes back at the next frame.
# -Oz: the link's optimizer works for size alone (some 5 KB less after
# gzip than the build type's -Os), which the page's budget needs.
target_link_options(ormen_web PRIVATE
  -Oz
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=['ormen_web_sleep','fd_sync']"
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXIT_RUNTIME=0
  -sINVOKE_RUN=0
  -sMODULARIZE=1
  -sEXPORT_ES6=1
  -sEXPORT_NAME=createOrmen
  -sFILESYSTEM=1
  -lidbfs.js
  "-sEXPORTED_FUNCTIONS=['_ormen_web_play','_ormen_web_watch','_ormen_web_largest_replay','_ormen_web_preferred_language','_ormen_web_table_name','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS','IDBFS','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  "SHELL:--js-library ${ORMEN_WEB_LIBRARY}"
  "SHELL:--js-library ${ORMEN_WEB_STORAGE}"
  --embed-file ${PROJECT_BINARY_DIR}/data@/ormen-data)
set_property(TARGET ormen_web APPEND PROPERTY LINK_DEPENDS ${ORMEN_WEB_LIBRARY} ${ORMEN_WEB_STORAGE})
# Emscripten leaves its JavaScript's own names long (only Closure, which
# Debian's Emscripten lacks, would shorten them): shortened as the page's
# modules are, inside the factory's scope, some 5 KB less after gzip.
add_custom_command(TARGET ormen_web POST_BUILD
  COMMAND ${ORMEN_NODE} ${PROJECT_SOURCE_DIR}/tools/minify_page.mjs ${ORMEN_PAGE_BUILT}/ormen.js
          ${ORMEN_PAGE_BUILT}/ormen.js /usr/share/emscripten/third_party/terser/terser.js
  COMMENT "Minifying ormen.js's names")

# The page's own files beside the program: its modules (web/*.js, each of
# them loaded by main.js, and the service worker sw.js), minified by Emscripten's terser
# (tools/minify_page.mjs); words.js first with the page words of every
# catalogue put in (tools/catalogues.py --page).
set(ORMEN_PAGE_OUTPUTS)
foreach(page_file index.html page.css manifest.webmanifest)
  configure_file(${PROJECT_SOURCE_DIR}/web/${page_file} ${ORMEN_PAGE_BUILT}/${page_file} COPYONLY)
  list(APPEND ORMEN_PAGE_OUTPUTS ${ORMEN_PAGE_BUILT}/${page_file})
endforeach()
set(ORMEN_MINIFY ${PROJECT_SOURCE_DIR}/tools/minify_page.mjs)
set(ORMEN_TERSER /usr/share/emscripten/third_party/terser/terser.js)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/page/words.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/page
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/catalogues.py --page
          ${PROJECT_SOURCE_DIR}/web/words.js ${PROJECT_BINARY_DIR}/page/words.js
          ${PROJECT_SOURCE_DIR}/po/ormen.pot ${ORMEN_CATALOGUES}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/catalogues.py ${PROJECT_SOURCE_DIR}/web/words.js
          ${PROJECT_SOURCE_DIR}/po/ormen.pot ${ORMEN_CATALOGUES}
  COMMENT "Putting the catalogues' page words into the page's words.js")
file(GLOB ORMEN_PAGE_MODULES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.js)
foreach(module ${ORMEN_PAGE_MODULES})
  get_filename_component(name ${module} NAME)
  if(name STREQUAL "words.js")
    set(module ${PROJECT_BINARY_DIR}/page/words.js)
  endif()
  add_custom_command(
    OUTPUT ${ORMEN_PAGE_BUILT}/${name}
    COMMAND ${ORMEN_NODE} ${ORMEN_MINIFY} ${module} ${ORMEN_PAGE_BUILT}/${name} ${ORMEN_TERSER}
    DEPENDS ${module} ${ORMEN_MINIFY}
    COMMENT "Minifying the page's ${name}")
  list(APPEND ORMEN_PAGE_OUTPUTS ${ORMEN_PAGE_BUILT}/${name})
endforeach()

# The page's icons: the desktop's apple as favicon.ico, written at build time
# by a tool run under node as the glyph converter is, and its 16x16 pixels,
# which tools/page_icons.py makes the app's PNG icons of.
add_executable(ormen_favicongen tools/favicongen.cpp platform/window/window_icon.cpp)
target_include_directories(ormen_favicongen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(ormen_favicongen PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node)
set(ORMEN_ICONS icon-192.png icon-512.png icon-maskable.png apple-touch-icon.png)
list(TRANSFORM ORMEN_ICONS PREPEND ${ORMEN_PAGE_BUILT}/)
add_custom_command(
  OUTPUT ${ORMEN_PAGE_BUILT}/favicon.ico ${PROJECT_BINARY_DIR}/icon.rgba
  COMMAND ${ORMEN_NODE} --no-experimental-fetch $<TARGET_FILE:ormen_favicongen>
          ${ORMEN_PAGE_BUILT}/favicon.ico ${PROJECT_BINARY_DIR}/icon.rgba
  DEPENDS ormen_favicongen
  COMMENT "Drawing the page's icon")
add_custom_command(
  OUTPUT ${ORMEN_ICONS}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/page_icons.py
          ${PROJECT_BINARY_DIR}/icon.rgba ${ORMEN_PAGE_BUILT}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/page_icons.py ${PROJECT_BINARY_DIR}/icon.rgba
  COMMENT "Drawing the app's icons")
list(APPEND ORMEN_PAGE_OUTPUTS ${ORMEN_PAGE_BUILT}/favicon.ico ${ORMEN_ICONS})

# web/: every file named by its content, but the three a browser asks for by
# their own name; the service worker given the build's list and version.
add_custom_command(
  OUTPUT ${ORMEN_WEB_DIR}/index.html ${ORMEN_WEB_DIR}/sw.js ${ORMEN_WEB_DIR}/manifest.webmanifest
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/name_page.py ${ORMEN_PAGE_BUILT}
          ${ORMEN_WEB_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/name_page.py ${ORMEN_PAGE_OUTPUTS} ormen_web
  COMMENT "Naming the page's files by their content")
add_custom_target(ormen_page ALL DEPENDS ${ORMEN_WEB_DIR}/index.html)
