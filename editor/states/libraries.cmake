# The state machine's timer is a QTimer of the main thread (Qt Core).
find_package(Qt6 REQUIRED COMPONENTS Core)
target_link_libraries(${target} PUBLIC Qt6::Core)
