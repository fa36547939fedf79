# Build helpers shared by every folder: one static library per source folder, one test
# executable per test source file. Sources are globbed so that adding a file needs no edit here.

# qv_library(<target> DEPS <targets...>)
# Builds the .cpp/.h files of the calling folder (not its subfolders) into a static library.
function(qv_library target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(NOT cpp)
        # A folder that has no code yet still offers its target to those that link it.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# What the sanitizers are told in every test and every process it starts: any UBSan report
# stops the process (and so fails the test); leak reports are off (see docs/decisions.md).
set(QV_UBSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/ubsan.supp")
set(QV_SANITIZER_ENV "ASAN_OPTIONS=detect_leaks=0"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${QV_UBSAN_SUPPRESSIONS}")

# qv_tests(DEPS <targets...>)
# Every tst_*.cpp of the calling folder becomes one QtTest executable and one CTest test,
# run headless. Each test points QUORVANT_ROOT at its own temporary directory itself.
function(qv_tests)
    cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    foreach(src ${tests})
        get_filename_component(name "${src}" NAME_WE)
        add_executable(${name} "${src}")
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_testsupport Qt6::Test)
        if(QV_SANITIZE)
            # A suppression (ubsan.supp) only applies to a check that can recover.
            target_compile_options(${name} PRIVATE -fsanitize-recover=nonnull-attribute)
        endif()
        set_target_properties(${name} PROPERTIES
            RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
        target_compile_definitions(${name} PRIVATE
            QV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
            QV_BIN_DIR="${QV_BIN_DIR}"
            QV_FAKE_TOOL="$<TARGET_FILE:qvfake>")
        add_dependencies(${name} qvfake)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${QV_SANITIZER_ENV}")
    endforeach()
endfunction()
