# The archive report: layout of a full archive, its PDF and its pictures.
velor_add_bench(bench_report SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_report.cpp LIBS velor_mainwindow velor_platform_widgets)
