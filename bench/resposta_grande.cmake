# A large order-list reply read by the kit's list step: time and peak memory against its size.
if(TARGET jov_plataformas)
  add_executable(bench_resposta_grande ${CMAKE_CURRENT_LIST_DIR}/resposta_grande_bench.cpp)
  target_link_libraries(bench_resposta_grande PRIVATE jov_plataformas jov_fakes jov_erpteste)
endif()
