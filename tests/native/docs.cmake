# The documentation's relative links: README.md and docs/*.md, read from the source tree.
tv_native_test(docs_tests docs_links_test.cpp markdown_links.cpp)
target_compile_definitions(docs_tests PRIVATE TV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
