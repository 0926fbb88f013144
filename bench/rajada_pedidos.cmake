# A burst of new orders: one whole Shopify pass against a bare insert loop of its rows.
if(TARGET jov_plataformas AND TARGET jov_bench_laco)
  add_executable(bench_rajada_pedidos ${CMAKE_CURRENT_LIST_DIR}/rajada_pedidos_bench.cpp)
  target_link_libraries(bench_rajada_pedidos PRIVATE jov_plataformas jov_fakes jov_bench_laco
                        GTest::gtest)
endif()
