# Message boxes, the forms made on first use and the window plumbing are Qt Widgets; a scroll box
# draws on an OpenGL widget while the renderers draw with OpenGL.
find_package(Qt6 REQUIRED COMPONENTS Widgets OpenGLWidgets)
target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::OpenGLWidgets)
