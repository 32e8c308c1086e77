# Shader objects of the current Qt OpenGL context.
find_package(Qt6 REQUIRED COMPONENTS Gui)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
target_link_libraries(${target} PUBLIC Qt6::Gui OpenGL::GL)
