# Filling the series table from a full archive.
velor_add_bench(bench_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tables.cpp LIBS velor_mainwindow)
