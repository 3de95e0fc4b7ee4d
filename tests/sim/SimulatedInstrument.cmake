# Where the simulated instrument (libusb-0.1.so.4 of our own) is built, and
# how a test uses it. Include this file from any tests/ folder: it does not
# depend on the order in which the folders are added.
#
#   include(${CMAKE_SOURCE_DIR}/tests/sim/SimulatedInstrument.cmake)
#   velor_add_folder_tests(<area> LIBS ...)        # or velor_add_test(...)
#   velor_use_simulated_instrument(test_<area>_x)  # in the same folder
#
# velor_use_simulated_instrument builds the simulator before the targets
# and puts VELOR_SIM_DIR first in LD_LIBRARY_PATH for every test discovered
# in them, so that whatever loads libusb-0.1.so.4 by its soname in the test
# (or in a program the test starts) gets the simulator. The simulator is
# driven through tests/sim/VelorSim.h (in-process) or a VELOR_SIM_CONFIG
# file (separate process).
#
# The simulator is built with the sanitizer flags of the tree, so it loads
# only into programs built the same way (the test build).
include_guard(GLOBAL)

set(VELOR_SIM_DIR ${CMAKE_BINARY_DIR}/tests/sim/lib CACHE INTERNAL "Folder of the simulated libusb-0.1.so.4")
set(VELOR_SIM_TARGET velor_sim CACHE INTERNAL "Target of the simulated instrument")

# The property is set after discovery, from a file that ctest reads, so it
# neither depends on nor overwrites what gtest_discover_tests was given.
function(velor_use_simulated_instrument)
  foreach(target ${ARGN})
    add_dependencies(${target} velor_sim)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_simulated_instrument.cmake)
    file(WRITE ${file}
      "if(DEFINED ${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES\n"
      "    ENVIRONMENT_MODIFICATION [==[LD_LIBRARY_PATH=path_list_prepend:${VELOR_SIM_DIR}]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endforeach()
endfunction()
