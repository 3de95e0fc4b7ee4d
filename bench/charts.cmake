# Filling the histogram and the impact-signal chart from a series, and
# drawing the signal chart.
velor_add_bench(bench_charts SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_charts.cpp LIBS velor_mainwindow)
