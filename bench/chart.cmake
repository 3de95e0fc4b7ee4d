# Drawing of the impact-signal chart.
velor_add_bench(bench_chart SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_chart.cpp LIBS velor_platform_widgets)
