# The one place the core framework meets Qt: painting bitmaps through QImage (QtGui only).
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(${target} PUBLIC Qt6::Gui)
