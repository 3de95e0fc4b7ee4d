# Reading a full archive of 1024 series from the simulated instrument
# through the device worker thread, with no artificial delays.
#
# The simulator of tests/sim is built here once more, with this build's own
# (unsanitized) flags, into a folder of its own; bench_device finds it
# there through its run path, ahead of any libusb installed on the system.
# Run: build/bench/bench_device (after tools/run-tests.sh, or in any build
# with -DVELOR_BENCH=ON).
find_path(VELOR_BENCH_USB_INCLUDE_DIR usb.h REQUIRED DOC "libusb 0.1 header (libusb-dev)")
set(VELOR_BENCH_SIM_DIR ${CMAKE_BINARY_DIR}/bench/sim)
add_library(velor_bench_sim SHARED ${CMAKE_SOURCE_DIR}/tests/sim/sim_libusb.cpp)
target_include_directories(velor_bench_sim PRIVATE ${VELOR_BENCH_USB_INCLUDE_DIR} ${CMAKE_SOURCE_DIR}/tests/sim)
set_target_properties(velor_bench_sim PROPERTIES
  OUTPUT_NAME "usb-0.1"
  VERSION 4.4.4
  SOVERSION 4
  LIBRARY_OUTPUT_DIRECTORY ${VELOR_BENCH_SIM_DIR}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

velor_add_bench(bench_device SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_device.cpp LIBS velor_device)
add_dependencies(bench_device velor_bench_sim)
set_target_properties(bench_device PROPERTIES BUILD_RPATH ${VELOR_BENCH_SIM_DIR})
