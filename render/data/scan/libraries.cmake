# GLU's polygon tessellator, which runs on the processor: the library itself, nothing else of GL.
# It stays out of render/data, which the software renderer links and which must not reach GL.
find_package(OpenGL REQUIRED)
if(NOT OPENGL_GLU_FOUND)
  message(FATAL_ERROR "render/data/scan needs GLU's tessellator (libglu1-mesa-dev)")
endif()
target_include_directories(${target} PRIVATE ${OPENGL_INCLUDE_DIR})
target_link_libraries(${target} PUBLIC ${OPENGL_glu_LIBRARY})
