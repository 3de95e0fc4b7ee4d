# INI files at the size of a full project: deleting every series with its
# comment, reading one comment, reading a large material table file; INI
# files and a project comment part at the 16 MiB limit.
velor_add_bench(bench_inifiles
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_inifiles.cpp ${CMAKE_SOURCE_DIR}/tests/archive/support_records.cpp
  LIBS velor_archive velor_reftables)
