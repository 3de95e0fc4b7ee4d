# Opening and saving a project file of a full archive (1024 series, 8 MB).
velor_add_bench(bench_project
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_project.cpp ${CMAKE_SOURCE_DIR}/tests/archive/support_records.cpp
  LIBS velor_archive)
