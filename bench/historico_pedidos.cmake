# A store of 50,000 old orders and 20 new: requests and seconds per pass of the connectors
# whose order list is bounded by date.
if(TARGET jov_plataformas)
  add_executable(bench_historico_pedidos ${CMAKE_CURRENT_LIST_DIR}/historico_pedidos_bench.cpp)
  target_link_libraries(bench_historico_pedidos PRIVATE jov_plataformas jov_fakes jov_erpteste
                        GTest::gtest)
  target_compile_definitions(bench_historico_pedidos PRIVATE
                             JOV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
