# Pictures are loaded into QImage (Qt Gui only).
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(${target} PUBLIC Qt6::Gui)
