# The wait window and the preview are Qt Widgets; page setup and printing are Qt Print Support.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::PrintSupport)
