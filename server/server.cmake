# ormen-server, the world table's server: a program above the game that
# plays submitted replays through the game's own code. Its parts each bring
# their own list (server/<part>.cmake): the verifier and its worker pool,
# the stores (SQLite, PostgreSQL), the HTTP front, the program and the
# checks under load (nothing lost, the figures). Their
# tests are in tests/server/, their benchmarks in bench/server/.
foreach(ormen_server_part verify store postgres http program soak)
  if(EXISTS ${PROJECT_SOURCE_DIR}/server/${ormen_server_part}.cmake)
    include(${PROJECT_SOURCE_DIR}/server/${ormen_server_part}.cmake)
  endif()
endforeach()
