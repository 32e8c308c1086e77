# The program's version comes from the project's.
foreach(part MAJOR MINOR PATCH TWEAK)
  set(value "${PROJECT_VERSION_${part}}")
  if(value STREQUAL "")
    set(value 0)
  endif()
  target_compile_definitions(${target} PRIVATE QUORIX_VERSION_${part}=${value})
endforeach()
