# An unchanged catalogue of 20,000 item rows: the Shopify products export, and the whole
# jovsync --once process, against the bare export query.
if(TARGET jov_plataformas AND TARGET jovsync)
  add_executable(bench_shopify_export ${CMAKE_CURRENT_LIST_DIR}/shopify_export_bench.cpp)
  target_link_libraries(bench_shopify_export PRIVATE jov_plataformas jov_fakes jov_erpteste)
  target_compile_definitions(bench_shopify_export PRIVATE
                             JOVSYNC_BINARY="$<TARGET_FILE:jovsync>")
  add_dependencies(bench_shopify_export jovsync)
endif()
