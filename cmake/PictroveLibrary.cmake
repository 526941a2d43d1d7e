# One static library per folder: every .cpp below it, except those of nested folders
# that are libraries of their own.
function(pictrove_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PICTROVE_ROOT}")
  pictrove_start_order(${name})
endfunction()

# A section for each function, so that the application's link can put what
# its start runs side by side (App/StartOrder.txt).
function(pictrove_start_order name)
  target_compile_options(${name} PRIVATE -ffunction-sections)
endfunction()

# One test executable per library, registered with CTest case by case.
function(pictrove_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PICTROVE_ROOT}")
  target_compile_definitions(${name} PRIVATE PICTROVE_TEST_DATA_DIR="${PICTROVE_ROOT}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PICTROVE_TEST_DATA=${PICTROVE_ROOT}/tests/data")
endfunction()
