# ormen-server, the program: its command line, the service put together from
# the server's parts (programs/server_service.cpp) and the listener.
find_package(OpenSSL REQUIRED)
add_library(ormen_server_service STATIC ${PROJECT_SOURCE_DIR}/programs/server_service.cpp)
target_link_libraries(ormen_server_service PUBLIC ormen_world_http ormen_start OpenSSL::Crypto)
if(TARGET ormen_world_store)
  target_link_libraries(ormen_server_service PUBLIC ormen_world_store)
  target_compile_definitions(ormen_server_service PRIVATE ORMEN_SERVER_HAS_STORE)
endif()
add_executable(ormen-server ${PROJECT_SOURCE_DIR}/programs/server_main.cpp)
target_link_libraries(ormen-server PRIVATE ormen_server_service)
# The page scripts/web builds, served by default when the program runs from
# this build folder.
target_compile_definitions(ormen-server PRIVATE
  ORMEN_SERVER_BUILD_DIR="${PROJECT_BINARY_DIR}"
  ORMEN_SERVER_BUILD_WEB="${PROJECT_SOURCE_DIR}/build-web/web")
install(TARGETS ormen-server RUNTIME DESTINATION ${ORMEN_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/ormen-server.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
