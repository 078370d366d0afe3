# orvane_library(NAME <target> [RECURSE] LINKS <libs...>)
# One static library from every .cpp in the calling folder (and its subfolders with RECURSE).
function(orvane_library)
  cmake_parse_arguments(ARG "RECURSE" "NAME" "LINKS" ${ARGN})
  set(glob GLOB)
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  file(${glob} sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINKS})
endfunction()

# orvane_test(NAME <executable> LINKS <libs...> [RESOURCE_LOCK <name>])
# One GoogleTest executable from every .cpp in the calling folder, registered with CTest.
# RESOURCE_LOCK keeps its tests from running beside other tests holding the same lock (the
# shared test sound server, whose default sink some tests change).
function(orvane_test)
  cmake_parse_arguments(ARG "" "NAME;RESOURCE_LOCK" "LINKS" ${ARGN})
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${ARG_NAME} ${sources})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${ARG_NAME} PRIVATE ORVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # Parameterised tests are named by their name generators, never by a dump of the parameter.
  gtest_discover_tests(${ARG_NAME} NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

# orvane_fuzzer(NAME <executable> SOURCES <files...> LINKS <libs...>)
# A libFuzzer target with address and undefined-behaviour checks, for the stand-alone clang
# projects under tests/*/fuzz (the main build uses g++, which has no libFuzzer). clang reports a
# concepts level below the one the standard library's <expected> checks for, although it
# compiles that header; the report is raised for these targets only.
function(orvane_fuzzer)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LINKS" ${ARGN})
  get_filename_component(repo_root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. ABSOLUTE)
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${repo_root})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS})
  target_compile_options(${ARG_NAME} PRIVATE
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
    -D__cpp_concepts=202002L -Wno-macro-redefined -Wno-builtin-macro-redefined)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# orvane_fuzz_test(NAME <test> SOURCE_DIR <stand-alone fuzz project> FUZZER <executable>
#                  SEEDS <folder of starting inputs> [SECONDS <n>] [MAX_LEN <bytes>])
# Registers a CTest test that builds the fuzz project with clang++ 16 or later in its own
# folder and runs the fuzzer for the given time (60 s unless told) from the seed inputs.
function(orvane_fuzz_test)
  cmake_parse_arguments(ARG "" "NAME;SOURCE_DIR;FUZZER;SEEDS;SECONDS;MAX_LEN" "" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 60)
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 16384)
  endif()
  find_program(ORVANE_FUZZ_CXX NAMES clang++-16 clang++-17 clang++-18)
  if(NOT ORVANE_FUZZ_CXX)
    message(WARNING "clang++-16 not found: ${ARG_NAME} is not built")
    return()
  endif()
  add_test(NAME ${ARG_NAME}
    COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run-fuzzer.sh ${ORVANE_FUZZ_CXX} ${ARG_SOURCE_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}-build ${ARG_FUZZER} ${ARG_SEEDS} ${ARG_SECONDS} ${ARG_MAX_LEN})
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT 900)
endfunction()
