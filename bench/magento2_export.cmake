# An unchanged catalogue of 20,000 item rows: the Magento 2 products exports (REST and Qel)
# against their bare export queries.
if(TARGET jov_plataformas)
  add_executable(bench_magento2_export ${CMAKE_CURRENT_LIST_DIR}/magento2_export_bench.cpp)
  target_link_libraries(bench_magento2_export PRIVATE jov_plataformas jov_fakes jov_erpteste)
endif()
