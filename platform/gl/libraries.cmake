# Contexts and surfaces through Qt's OpenGL classes; the editor's view is a QOpenGLWidget.
find_package(Qt6 REQUIRED COMPONENTS Gui OpenGL OpenGLWidgets)
find_package(OpenGL REQUIRED)
target_link_libraries(${target} PUBLIC Qt6::Gui Qt6::OpenGL Qt6::OpenGLWidgets OpenGL::GL)
