# Docked tool windows are Qt Widgets in the main window's QDockWidgets.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PUBLIC Qt6::Widgets)
