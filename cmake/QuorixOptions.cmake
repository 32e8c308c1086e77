# Compiler options shared by every target of the project.
add_library(quorix_options INTERFACE)
target_compile_options(quorix_options INTERFACE -Wall -Wextra -Wpedantic)
if(QUORIX_WERROR)
  target_compile_options(quorix_options INTERFACE -Werror)
endif()

if(QUORIX_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(quorix_options INTERFACE ${_san})
  target_link_options(quorix_options INTERFACE ${_san})
  # GCC's flow analysis under the sanitizers reports conversions to virtual bases (every interface
  # pointer) as maybe uninitialised; the optimised build keeps the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(quorix_options INTERFACE -Wno-maybe-uninitialized)
  endif()
  # Fiber switches must be announced to ASan.
  target_compile_definitions(quorix_options INTERFACE QUORIX_ASAN=1)
endif()

if(QUORIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUORIX_FUZZ needs clang (use the 'fuzz' preset)")
  endif()
  target_compile_options(quorix_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(quorix_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(quorix_options INTERFACE QUORIX_ASAN=1)
endif()
