# The README's shell blocks, one test a section, so that no command in it
# can rot. The sections that build the tree copy it and take a while; they
# are left out of the sanitizer build, which would only repeat them.
if(NOT CATALOGUE_SANITIZE)
  set(readme ${PROJECT_SOURCE_DIR}/README.md)
  set(readme_script ${CMAKE_CURRENT_SOURCE_DIR}/readme_test.sh)
  set(readme_sections
    "Answers from a file" "Exit codes and errors" "Back up and restore"
    "Export and queries")
  set(readme_build_sections "Quick start" "Build and install")
  foreach(section ${readme_sections})
    string(REGEX REPLACE "[^A-Za-z]+" "_" slug "${section}")
    add_test(NAME readme_${slug}
             COMMAND bash ${readme_script} ${readme} ${section}
                     ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endforeach()
  foreach(section ${readme_build_sections})
    string(REGEX REPLACE "[^A-Za-z]+" "_" slug "${section}")
    add_test(NAME readme_${slug}
             COMMAND bash ${readme_script} ${readme} ${section}
                     ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                     --in-source ${PROJECT_SOURCE_DIR})
    set_tests_properties(readme_${slug} PROPERTIES TIMEOUT 900)
  endforeach()
  add_test(NAME readme_every_shell_block_is_run
           COMMAND bash ${readme_script} ${readme} --covered
                   ${readme_sections} ${readme_build_sections})
endif()
