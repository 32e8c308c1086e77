# The library window is a Qt Widgets form; its pages show in a text browser.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(${target} PUBLIC Qt6::Widgets)
