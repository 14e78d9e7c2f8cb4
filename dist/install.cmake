# The installation as a Linux game: the two programs, the asset files, the
# desktop entry, the AppStream metainfo, the icons of the hicolor theme (made
# at build time from the game's own apple picture) and the manual pages.
# Included at the end of the top-level CMakeLists.txt, after the targets;
# usable with the project as a subproject (paths from PROJECT_SOURCE_DIR and
# PROJECT_BINARY_DIR only).
#
# The layout comes from the including file: ORMEN_INSTALL_BINDIR (bin, or
# games in the Debian layout) and ORMEN_INSTALL_ASSETDIR (share/ormen, or
# share/games/ormen). Where it does not say, the same defaults follow from
# ORMEN_GAMES_LAYOUT here.

include(GNUInstallDirs)
if(NOT DEFINED ORMEN_INSTALL_BINDIR)
  if(ORMEN_GAMES_LAYOUT)
    set(ORMEN_INSTALL_BINDIR games)
  else()
    set(ORMEN_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  endif()
endif()
if(NOT DEFINED ORMEN_INSTALL_ASSETDIR)
  if(ORMEN_GAMES_LAYOUT)
    set(ORMEN_INSTALL_ASSETDIR ${CMAKE_INSTALL_DATADIR}/games/ormen)
  else()
    set(ORMEN_INSTALL_ASSETDIR ${CMAKE_INSTALL_DATADIR}/ormen)
  endif()
endif()

set(ORMEN_DIST_DIR ${PROJECT_SOURCE_DIR}/dist)
# The AppStream id; the metainfo file is named after it.
set(ORMEN_APPSTREAM_ID io.github.ormen.Ormen)

# --- The icons: the 16x16 apple at whole multiples, as RGBA PNGs.
set(ORMEN_ICON_SIZES 16 32 48 64 128 256)
set(ORMEN_ICON_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
find_package(PNG REQUIRED)
add_executable(ormen_icongen ${PROJECT_SOURCE_DIR}/tools/icongen.cpp
                             ${PROJECT_SOURCE_DIR}/platform/window/window_icon.cpp)
target_include_directories(ormen_icongen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(ormen_icongen PRIVATE PNG::PNG)
set(ORMEN_ICON_FILES)
foreach(size ${ORMEN_ICON_SIZES})
  set(icon ${ORMEN_ICON_DIR}/${size}x${size}/apps/ormen.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORMEN_ICON_DIR}/${size}x${size}/apps
    COMMAND ormen_icongen ${size} ${icon}
    DEPENDS ormen_icongen
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND ORMEN_ICON_FILES ${icon})
endforeach()
add_custom_target(ormen_icons ALL DEPENDS ${ORMEN_ICON_FILES})

# The test that the icons hold the apple, pixel for pixel.
if(BUILD_TESTING AND TARGET dist_icons_test)
  add_dependencies(dist_icons_test ormen_icons)
  target_compile_definitions(dist_icons_test PRIVATE ORMEN_ICON_DIR="${ORMEN_ICON_DIR}"
                                                     ORMEN_ICONGEN="$<TARGET_FILE:ormen_icongen>")
  target_link_libraries(dist_icons_test PRIVATE PNG::PNG)
endif()

# --- What is installed. The desktop entry, the metainfo, the icons and the
# game's manual page go with the game in its window; a build without it
# (ORMEN_BUILD_SDL=OFF) installs the headless runner and the asset files.
install(TARGETS ormen-headless RUNTIME DESTINATION ${ORMEN_INSTALL_BINDIR})
file(GLOB ORMEN_ASSET_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
install(FILES ${ORMEN_ASSET_FILES} DESTINATION ${ORMEN_INSTALL_ASSETDIR})
install(FILES ${ORMEN_DIST_DIR}/ormen-headless.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
if(TARGET ormen)
  install(TARGETS ormen RUNTIME DESTINATION ${ORMEN_INSTALL_BINDIR})
  install(FILES ${ORMEN_DIST_DIR}/ormen.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${ORMEN_DIST_DIR}/ormen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ORMEN_DIST_DIR}/${ORMEN_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size ${ORMEN_ICON_SIZES})
    install(FILES ${ORMEN_ICON_DIR}/${size}x${size}/apps/ormen.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
