# Compiler settings shared by every target of the tree.

option(QVR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QVR_WERROR "Treat warnings as errors" OFF)

find_program(QVR_CCACHE ccache)
if(QVR_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${QVR_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QVR_CCACHE})
endif()

# Documented results are exact float values: no fused multiply-add, no fast math.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -ffp-contract=off)
if(QVR_WERROR)
  add_compile_options(-Werror)
endif()

if(QVR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Static programs cannot link the sanitizer runtimes; they link dynamically in a sanitized build.
function(qvr_link_static target)
  if(NOT QVR_SANITIZE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# libFuzzer targets: configure a build of their own with clang and -DQVR_FUZZ=ON (scripts/fuzz.sh does).
# Every object is built with coverage for the fuzzer; the targets land in <build>/fuzz with a file
# <name>.corpus that names their seed folder in the tree.
option(QVR_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(QVR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QVR_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # Modules link with --no-undefined: the shared runtimes give them the sanitizer and coverage symbols.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir OUTPUT_VARIABLE qvr_clang_runtime_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  add_link_options(-shared-libsan -Wl,-rpath,${qvr_clang_runtime_dir})
endif()

# qvr_add_fuzzer(NAME name SOURCES ... [LIBS ...] CORPUS seed-folder)
function(qvr_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT QVR_FUZZ)
    return()
  endif()
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)  # every fuzz target: scripts/fuzz.sh builds only these and what they need
  endif()
  add_executable(fuzz_${F_NAME} ${F_SOURCES})
  add_dependencies(fuzzers fuzz_${F_NAME})
  target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${F_NAME} PROPERTIES OUTPUT_NAME ${F_NAME} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${F_NAME}.corpus "${F_CORPUS}\n")
endfunction()
