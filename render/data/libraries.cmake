# Qt Gui only, for painting line strips with QPainter; never Widgets or OpenGL.
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(${target} PUBLIC Qt6::Gui)
