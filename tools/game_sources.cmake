# What every build of the game compiles, included by the main build and by
# the fuzz build (ORMEN_ROOT is the repository): the glyphs, converted at build
# time from the console fonts of Debian's console-setup (public domain) into
# code page 437 order, 8x16 and 8x8, by ormen_fontgen (built as a plain tool
# in any build); the build's version as git describes the source tree,
# written at each build when it changed; and the game's sources without the
# SDL window and the main.
set(ORMEN_FONT_16 /usr/share/consolefonts/Uni2-VGA16.psf.gz CACHE FILEPATH "8x16 console font")
set(ORMEN_FONT_8 /usr/share/consolefonts/Uni2-VGA8.psf.gz CACHE FILEPATH "8x8 console font")
add_executable(ormen_fontgen ${ORMEN_ROOT}/tools/fontgen.cpp ${ORMEN_ROOT}/platform/machine/text.cpp)
target_include_directories(ormen_fontgen PRIVATE ${ORMEN_ROOT})
set(ORMEN_GLYPH_SOURCE ${PROJECT_BINARY_DIR}/generated/glyphs.cpp)
add_custom_command(
  OUTPUT ${ORMEN_GLYPH_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -DFONTGEN=$<TARGET_FILE:ormen_fontgen>
          -DFONT16=${ORMEN_FONT_16} -DFONT8=${ORMEN_FONT_8}
          -DWORK=${PROJECT_BINARY_DIR}/generated -DOUTPUT=${ORMEN_GLYPH_SOURCE}
          "-DRUNNER=${ORMEN_TOOL_RUNNER}"
          -P ${ORMEN_ROOT}/tools/fontgen.cmake
  DEPENDS ormen_fontgen ${ORMEN_FONT_16} ${ORMEN_FONT_8} ${ORMEN_ROOT}/tools/fontgen.cmake
  COMMENT "Converting the console fonts to code page 437 glyphs")

# The catalogues of the game's texts, po/*.po, as one table (tools/catalogues.py
# refuses a translation with a character outside code page 437). Python runs
# on the building machine in every build, the browser's too.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB ORMEN_CATALOGUES CONFIGURE_DEPENDS ${ORMEN_ROOT}/po/*.po)
set(ORMEN_CATALOGUE_SOURCE ${PROJECT_BINARY_DIR}/generated/catalogues.cpp)
add_custom_command(
  OUTPUT ${ORMEN_CATALOGUE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND ${Python3_EXECUTABLE} ${ORMEN_ROOT}/tools/catalogues.py ${ORMEN_CATALOGUE_SOURCE}
          ${ORMEN_ROOT}/po/ormen.pot ${ORMEN_CATALOGUES}
  DEPENDS ${ORMEN_ROOT}/tools/catalogues.py ${ORMEN_ROOT}/po/ormen.pot ${ORMEN_CATALOGUES}
  COMMENT "Building the catalogues of the game's texts from po/")

set(ORMEN_VERSION_SOURCE ${PROJECT_BINARY_DIR}/generated/build_version.cpp)
add_custom_target(ormen_build_version
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${ORMEN_ROOT} -DOUTPUT=${ORMEN_VERSION_SOURCE}
          -P ${ORMEN_ROOT}/tools/build_version.cmake
  BYPRODUCTS ${ORMEN_VERSION_SOURCE}
  COMMENT "Taking the build's version from git")

# The platform's folders but the SDL window; the headless backend is in the
# library, for the tests and ormen-headless.
file(GLOB ORMEN_GAME_SOURCES CONFIGURE_DEPENDS
  ${ORMEN_ROOT}/app/*.cpp
  ${ORMEN_ROOT}/core/*.cpp
  ${ORMEN_ROOT}/presentation/*.cpp
  ${ORMEN_ROOT}/records/*.cpp
  ${ORMEN_ROOT}/replay/*.cpp
  ${ORMEN_ROOT}/platform/machine/*.cpp
  ${ORMEN_ROOT}/platform/files/*.cpp
  ${ORMEN_ROOT}/platform/os/*.cpp
  ${ORMEN_ROOT}/platform/window/*.cpp
  ${ORMEN_ROOT}/platform/headless/*.cpp)
