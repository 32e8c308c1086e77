# The pump runs on Qt's event loop (Qt Core only, so that any program with an event loop can start it).
find_package(Qt6 REQUIRED COMPONENTS Core)
target_link_libraries(${target} PUBLIC Qt6::Core)
