# Registered message numbers come from Qt's event types (Qt Core only).
find_package(Qt6 REQUIRED COMPONENTS Core)
target_link_libraries(${target} PUBLIC Qt6::Core)
