# Loading and analysing a full archive of 1024 series.
velor_add_bench(bench_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_archive.cpp LIBS velor_archive)
