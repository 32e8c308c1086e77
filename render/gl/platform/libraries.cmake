# Fixed-function OpenGL and GLU (mipmaps, scaling); the Qt classes come through platform/gl.
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(${target} PUBLIC OpenGL::GL OpenGL::GLU)
