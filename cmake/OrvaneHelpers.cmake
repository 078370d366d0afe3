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

# Tests that use the real sound server run once against each of the two private test servers
# scripts/test starts (scripts/pulse-env, start_test_servers): PulseAudio, and PipeWire with its
# pulse server. Each copy carries its server in its name, "<test> (PulseAudio)" and
# "<test> (PipeWire)"; its environment points it at that server's socket in the build folder
# and names the server in ORVANE_TEST_SOUND_SERVER; it shares a lock only with the other tests
# of its server (they change its default devices), so the two servers' tests run side by side;
# it carries the label "sound_server"; and it runs only after the check
# "sound_server.check (<server>)" has found that server answering there as itself.
# A test joins with one line:
#   a GoogleTest executable:  orvane_test(NAME ... SOUND_SERVER_TESTS "SuiteA.*:SuiteB.Case")
#   any other command:        orvane_sound_server_test(NAME <name> COMMAND <command> [args...])
set(ORVANE_SOUND_SERVERS PulseAudio PipeWire)

# The environment of a test run against `server`, into `out`; registers that server's check
# the first time.
function(orvane_sound_server_environment server out)
  if(server STREQUAL "PulseAudio")
    set(runtime ${CMAKE_BINARY_DIR}/pulse-runtime)
    set(env "PULSE_RUNTIME_PATH=${runtime}/pulse")
  elseif(server STREQUAL "PipeWire")
    set(runtime ${CMAKE_BINARY_DIR}/pipewire-runtime)
    set(env "PIPEWIRE_RUNTIME_DIR=${runtime}")
  else()
    message(FATAL_ERROR "unknown test sound server ${server}")
  endif()
  list(APPEND env "ORVANE_TEST_SOUND_SERVER=${server}" "XDG_RUNTIME_DIR=${runtime}"
       "PULSE_SERVER=unix:${runtime}/pulse/native" "QT_QPA_PLATFORM=offscreen")
  get_property(checked GLOBAL PROPERTY ORVANE_SOUND_SERVER_CHECK_${server})
  if(NOT checked)
    set_property(GLOBAL PROPERTY ORVANE_SOUND_SERVER_CHECK_${server} TRUE)
    add_test(NAME "sound_server.check (${server})"
             COMMAND bash ${ORVANE_HELPERS_DIR}/check-sound-server.sh ${server})
    set_tests_properties("sound_server.check (${server})" PROPERTIES
      ENVIRONMENT "${env}" FIXTURES_SETUP sound_server_${server} LABELS sound_server TIMEOUT 60)
  endif()
  set(${out} "${env}" PARENT_SCOPE)
endfunction()
set(ORVANE_HELPERS_DIR ${CMAKE_CURRENT_LIST_DIR})

# orvane_sound_server_test(NAME <name> COMMAND <command> [args...])
# A test of the real sound server that is not a GoogleTest executable, once for each server.
function(orvane_sound_server_test)
  cmake_parse_arguments(ARG "" "NAME" "COMMAND" ${ARGN})
  foreach(server IN LISTS ORVANE_SOUND_SERVERS)
    orvane_sound_server_environment(${server} env)
    add_test(NAME "${ARG_NAME} (${server})" COMMAND ${ARG_COMMAND})
    set_tests_properties("${ARG_NAME} (${server})" PROPERTIES ENVIRONMENT "${env}"
      RESOURCE_LOCK sound_server_${server} FIXTURES_REQUIRED sound_server_${server} LABELS sound_server)
  endforeach()
endfunction()

# orvane_test(NAME <executable> LINKS <libs...> [RESOURCE_LOCK <name>] [SOUND_SERVER_TESTS <filter>])
# One GoogleTest executable from every .cpp in the calling folder, registered with CTest.
# RESOURCE_LOCK keeps its tests from running beside other tests holding the same lock.
# SOUND_SERVER_TESTS: a GoogleTest filter ("Suite.*:Other.Case", no negative part) of the tests
# that use the real sound server; they run once against each test server (see above), the rest
# once.
function(orvane_test)
  cmake_parse_arguments(ARG "" "NAME;RESOURCE_LOCK;SOUND_SERVER_TESTS" "LINKS" ${ARGN})
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${ARG_NAME} ${sources})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${ARG_NAME} PRIVATE ORVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # The test programs' own code is fixtures and checks; the code under test comes from the
  # libraries at their full optimisation. -O1 compiles a quarter faster than -O2, which keeps a
  # fresh two-core run of the test command within its time.
  target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
  # TEST_F derives each test's class, outside the unnamed namespace, from its fixture inside it.
  # In a batch every test file is an included one, where g++ warns about that as a header's
  # mistake; in a test program it is none. The libraries keep the warning.
  if(ORVANE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${ARG_NAME} PRIVATE -Wno-subobject-linkage)
  endif()
  # A sanitizer build registers only the executables it runs (ORVANE_SANITIZE_TESTS), labelled
  # "sanitized", and leaves out their tests of the real sound server: the main build runs those
  # against the test servers.
  if(ORVANE_SANITIZE)
    if(NOT ARG_NAME IN_LIST ORVANE_SANITIZE_TESTS)
      return()
    endif()
    set(filter)
    if(ARG_SOUND_SERVER_TESTS)
      set(filter TEST_FILTER "-${ARG_SOUND_SERVER_TESTS}")
    endif()
    gtest_discover_tests(${ARG_NAME} NO_PRETTY_VALUES ${filter}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS sanitized ${lock}
      DISCOVERY_TIMEOUT 120)
    return()
  endif()
  # Parameterised tests are named by their name generators, never by a dump of the parameter.
  set(filter)
  if(ARG_SOUND_SERVER_TESTS)
    if(ARG_SOUND_SERVER_TESTS MATCHES "-")
      message(FATAL_ERROR "${ARG_NAME}: SOUND_SERVER_TESTS takes no negative filter")
    endif()
    set(filter TEST_FILTER "-${ARG_SOUND_SERVER_TESTS}")
    foreach(server IN LISTS ORVANE_SOUND_SERVERS)
      orvane_sound_server_environment(${server} env)
      set(list ${ARG_NAME}_${server}_TESTS)
      gtest_discover_tests(${ARG_NAME} NO_PRETTY_VALUES TEST_FILTER "${ARG_SOUND_SERVER_TESTS}"
        TEST_SUFFIX " (${server})" TEST_LIST ${list} DISCOVERY_TIMEOUT 60)
      # The discovered tests get their properties from a file CTest reads after the list of
      # them: discovery would split the list of environment entries into separate properties.
      set(include ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_${server}_properties.cmake)
      file(WRITE ${include}
        "if(${list})\n"
        "  set_tests_properties(\${${list}} PROPERTIES ENVIRONMENT [==[${env}]==]\n"
        "    RESOURCE_LOCK sound_server_${server} FIXTURES_REQUIRED sound_server_${server} LABELS sound_server)\n"
        "endif()\n")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
    endforeach()
  endif()
  gtest_discover_tests(${ARG_NAME} NO_PRETTY_VALUES ${filter}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock}
    DISCOVERY_TIMEOUT 60)
endfunction()

# orvane_test_path(<target> <definition> <path in the build folder>)
# Defines `definition` in the test executable as the path relative to the folder its tests run in
# (its own build folder, where CTest starts them), never as an absolute path: the compile is then
# the same in every build folder, and the sanitizer build (<build>-sanitize, as deep as the main
# build) takes the test executables it shares with the main build from the compiler cache rather
# than compiling them again.
function(orvane_test_path target definition path)
  file(RELATIVE_PATH relative ${CMAKE_CURRENT_BINARY_DIR} ${path})
  target_compile_definitions(${target} PRIVATE ${definition}="${relative}")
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
  # -O1 and line tables: what a fuzzer needs for speed and for readable reports, at a fraction
  # of the compile time of full optimisation and debug information.
  target_compile_options(${ARG_NAME} PRIVATE
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -O1 -gline-tables-only
    -D__cpp_concepts=202002L -Wno-macro-redefined -Wno-builtin-macro-redefined)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  # Compiled in batches like the main build (see CMakeLists.txt at the root).
  set_target_properties(${ARG_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  orvane_compile_alone(${ARG_NAME})
endfunction()

# How long each fuzzer runs in the test suite: a short run that finds what breaks at once.
# scripts/fuzz runs them for longer (ORVANE_FUZZ_SECONDS in the environment of the test wins).
set(ORVANE_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzzer runs in the test suite")

# orvane_fuzz_test(NAME <test> SOURCE_DIR <stand-alone fuzz project> FUZZER <executable>
#                  SEEDS <folder of starting inputs> [SECONDS <n>] [MAX_LEN <bytes>])
# Registers a CTest test, labelled "fuzz", that builds the fuzz project with clang++ 16 or later
# in its own folder and runs the fuzzer for the given time (ORVANE_FUZZ_SECONDS unless told)
# from the seed inputs.
function(orvane_fuzz_test)
  cmake_parse_arguments(ARG "" "NAME;SOURCE_DIR;FUZZER;SEEDS;SECONDS;MAX_LEN" "" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS ${ORVANE_FUZZ_SECONDS})
  endif()
  if(NOT ARG_MAX_LEN)
    set(ARG_MAX_LEN 16384)
  endif()
  if(ORVANE_SANITIZE)
    return() # the fuzzers run from the main build
  endif()
  find_program(ORVANE_FUZZ_CXX NAMES clang++-16 clang++-17 clang++-18)
  if(NOT ORVANE_FUZZ_CXX)
    message(WARNING "clang++-16 not found: ${ARG_NAME} is not built")
    return()
  endif()
  add_test(NAME ${ARG_NAME}
    COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run-fuzzer.sh ${ORVANE_FUZZ_CXX} ${ARG_SOURCE_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}-build ${ARG_FUZZER} ${ARG_SEEDS} ${ARG_SECONDS} ${ARG_MAX_LEN})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS fuzz)
endfunction()

# The files cmake/unity-alone.txt names, as absolute paths, into `out`.
function(orvane_unity_alone out)
  get_filename_component(root ${ORVANE_HELPERS_DIR}/.. ABSOLUTE)
  # A file added to the list takes effect at the next build, not only at the next configure.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORVANE_HELPERS_DIR}/unity-alone.txt)
  file(STRINGS ${ORVANE_HELPERS_DIR}/unity-alone.txt lines REGEX "^[^#]")
  set(alone)
  foreach(line IN LISTS lines)
    # The reason after `#` is for the reader.
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line)
      list(APPEND alone ${root}/${line})
    endif()
  endforeach()
  set(${out} ${alone} PARENT_SCOPE)
endfunction()

# orvane_compile_alone(<target>...)
# Keeps the files cmake/unity-alone.txt names out of the batches of a unity build of the targets.
function(orvane_compile_alone)
  orvane_unity_alone(alone)
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    if(NOT sources)
      continue()
    endif()
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      if(path IN_LIST alone)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# The targets defined in `dir` and the folders below it, into `out`.
function(orvane_targets_under dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    orvane_targets_under(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
