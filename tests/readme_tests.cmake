# The README, followed in order in one shell from a fresh copy of the tree,
# as a newcomer would: it builds the package and the programs itself and
# needs the tests' server for its server blocks. Left out of the sanitizer
# build, which would only repeat it.
if(NOT CATALOGUE_SANITIZE)
  add_test(NAME readme_in_order
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/readme_test.sh
                   ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR})
  set_tests_properties(readme_in_order PROPERTIES
    TIMEOUT 900
    FIXTURES_REQUIRED pg_server
    ENVIRONMENT CATALOGUE_TEST_SERVER=${PG_TEST_SERVER_DIR})
endif()
