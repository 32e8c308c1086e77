# The window a caller parents its own windows to is a widget.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PUBLIC Qt6::Widgets)
