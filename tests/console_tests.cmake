# The console layer: unit tests through scripted keys, and tests of the real
# terminal behaviour through a pseudo-terminal and a small probe program.
set(CONSOLE_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(console_probe ${CONSOLE_TEST_DIR}/console_probe.cc)
target_link_libraries(console_probe PRIVATE catalogue_console)

# Reusable by the tests of the programs: runs one on a pseudo-terminal.
add_library(pty_harness STATIC
  ${CONSOLE_TEST_DIR}/pty_harness.h
  ${CONSOLE_TEST_DIR}/pty_harness.cc
)
target_include_directories(pty_harness PUBLIC ${CONSOLE_TEST_DIR})
target_link_libraries(pty_harness PUBLIC process_harness util)

add_executable(console_answer_test
  ${CONSOLE_TEST_DIR}/console_answer_test.cc
)
target_link_libraries(console_answer_test PRIVATE catalogue_console pty_harness
                      GTest::gtest_main)
gtest_discover_tests(console_answer_test DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES)

add_executable(console_pty_test ${CONSOLE_TEST_DIR}/console_pty_test.cc)
target_link_libraries(console_pty_test PRIVATE pty_harness
                      GTest::gtest_main)
target_compile_definitions(console_pty_test PRIVATE
  CONSOLE_PROBE="$<TARGET_FILE:console_probe>")
add_dependencies(console_pty_test console_probe)
gtest_discover_tests(console_pty_test DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES)

# What reaches the screen and what goes into a field, through the programs.
foreach(name stored_bytes_test answers_file_test char_width_pty_test)
  catalogue_test(${name} ${CONSOLE_TEST_DIR}/${name}.cc)
  target_link_libraries(${name} PRIVATE pty_harness)
endforeach()
# A real terminal emulator's screen, read back.
target_sources(stored_bytes_test PRIVATE ${CONSOLE_TEST_DIR}/tmux_screen.h
               ${CONSOLE_TEST_DIR}/tmux_screen.cc)

# Preloaded by a test into the probe: a slow read of each key.
add_library(slow_key_read SHARED ${CONSOLE_TEST_DIR}/slow_key_read.cc)
target_link_libraries(slow_key_read PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(console_pty_test PRIVATE
  SLOW_KEY_READ="$<TARGET_FILE:slow_key_read>")
add_dependencies(console_pty_test slow_key_read)

# The table of format characters is the one the Unicode data of the C
# library's version gives (skipped where this machine has no such data).
add_test(NAME format_char_table_is_current
         COMMAND sh -c "command -v python3 >/dev/null || exit 77; exec python3 \"$0\" --check"
                 ${PROJECT_SOURCE_DIR}/scripts/format_chars.py)
set_tests_properties(format_char_table_is_current PROPERTIES SKIP_RETURN_CODE 77)
