# Qt Gui only, for painting line strips with QPainter; never Widgets or OpenGL.
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(${target} PUBLIC Qt6::Gui)
# GLU's polygon tessellator, which runs on the processor: the library itself, nothing else of GL.
find_package(OpenGL REQUIRED)
if(NOT OPENGL_GLU_FOUND)
  message(FATAL_ERROR "render/data needs GLU's tessellator (libglu1-mesa-dev)")
endif()
target_include_directories(${target} PRIVATE ${OPENGL_INCLUDE_DIR})
target_link_libraries(${target} PUBLIC ${OPENGL_glu_LIBRARY})
