# Reliability: programs killed mid-write, injected I/O faults, a full disk,
# broken and foreign files, and the checks that no SQL text is built at
# run time. scripts/soak.sh runs the same executables with more rounds.
add_library(reliability_support STATIC
  reliability/program_process.h reliability/program_process.cc
  reliability/catalogue_state.h reliability/catalogue_state.cc
  reliability/updater_at_work.h reliability/updater_at_work.cc
  reliability/left_by_a_kill.h reliability/left_by_a_kill.cc
)
target_include_directories(reliability_support PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}/reliability)
target_link_libraries(reliability_support PUBLIC test_support)

catalogue_test(crash_test crash_test.cc)
target_link_libraries(crash_test PRIVATE reliability_support)

catalogue_test(fault_test fault_test.cc)
target_link_libraries(fault_test PRIVATE reliability_support pty_harness)

catalogue_test(broken_file_test broken_file_test.cc)
target_link_libraries(broken_file_test PRIVATE reliability_support)

# SQL reaches the engine through one wrapper, which takes only SqlText; a
# literal makes one, text from data does not compile.
add_test(NAME check_sql_calls
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_sql_calls.sh ${PROJECT_SOURCE_DIR})
foreach(kind literal data)
  add_test(NAME sql_text_from_${kind}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only
            $<$<STREQUAL:${kind},literal>:-DFROM_LITERAL>
            -I${PROJECT_SOURCE_DIR}/store
            ${CMAKE_CURRENT_LIST_DIR}/sql_text_from_data.cc)
endforeach()
set_tests_properties(sql_text_from_data PROPERTIES
  PASS_REGULAR_EXPRESSION "g_typed.* is not usable in a constant expression")

catalogue_test(start_together_test start_together_test.cc)
target_link_libraries(start_together_test PRIVATE reliability_support)

# The users those tests share a catalogue through: made once before them,
# removed after them.
add_executable(hostile_place_test hostile_place_test.cc)
target_link_libraries(hostile_place_test PRIVATE test_support
                      reliability_support GTest::gtest_main)
target_compile_definitions(hostile_place_test PRIVATE
  CATALOGUE_TESTS_DIR="${CMAKE_CURRENT_LIST_DIR}")
discover_catalogue_test(hostile_place_test FIXTURES_REQUIRED sharing_users)
set(sharing_users_state ${CMAKE_CURRENT_BINARY_DIR}/sharing_users_made)
add_test(NAME sharing_users_made
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/sharing_users.sh make ${sharing_users_state})
add_test(NAME sharing_users_removed
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/sharing_users.sh remove ${sharing_users_state})
set_tests_properties(sharing_users_made PROPERTIES FIXTURES_SETUP sharing_users)
set_tests_properties(sharing_users_removed PROPERTIES FIXTURES_CLEANUP sharing_users)

catalogue_test(readers_write_nothing_test readers_write_nothing_test.cc)

catalogue_test(nearly_full_disk_test nearly_full_disk_test.cc)
target_link_libraries(nearly_full_disk_test PRIVATE reliability_support)

catalogue_test(out_of_memory_test out_of_memory_test.cc)
target_link_libraries(out_of_memory_test PRIVATE reliability_support)

catalogue_test(read_only_media_test read_only_media_test.cc)
target_link_libraries(read_only_media_test PRIVATE reliability_support)

catalogue_test(network_share_test network_share_test.cc)
target_link_libraries(network_share_test PRIVATE reliability_support)
