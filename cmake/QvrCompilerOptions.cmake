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
