# Pictures and shell icons come from Qt Gui; the model never links Widgets.
find_package(Qt6 REQUIRED COMPONENTS Gui)
target_link_libraries(${target} PUBLIC Qt6::Gui)
